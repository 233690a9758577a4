// Names of the container's notifications on the default notification center.
#pragma once

namespace container {

// Object: the URL text that opened the application. Plug-ins and the page hear of it.
inline constexpr const char* kPluginHandleOpenUrlNotification =
    "HybridPluginHandleOpenURLNotification";
// Object: the local notification the application received. Nothing in the container acts on it.
inline constexpr const char* kLocalNotification = "HybridLocalNotification";

}  // namespace container
