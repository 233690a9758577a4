// The deployment values: ids, keys and hosts that belong to one deployment of the application.
// They live in the bundle's "settings.json" and are read once per process, on first use.
// Secrets among them (app secret, API key, private key) are never logged.
#pragma once

#include <string>

namespace shell {

struct DeploymentSettings {
  std::string weChatAppId;
  std::string weChatAppSecret;
  std::string qqShareAppId;
  std::string qqShareAppKey;
  std::string shareAppKey;
  std::string imAppKey;
  std::string imPushCertificateName;
  std::string weChatPayMerchantId;
  std::string weChatPayPartnerId;
  std::string weChatPayApiKey;
  std::string weChatPayHost;  // host (and port) of the unified-order endpoint
  std::string alipayPartnerId;
  std::string alipaySellerAccount;
  std::string alipayPrivateKey;
  std::string storeHost;  // host of the application store's pages
  std::string storeAppId;
};

// The settings of the current process's bundle. A missing or unreadable file, or a missing
// key, leaves the value empty and is logged once.
const DeploymentSettings& deploymentSettings();

}  // namespace shell
