/*
 * Reads the deployment's settings.json from the bundle folder when the settings slot is first
 * made, and hands out a reference to the copy kept in that slot. A missing file, or text that is
 * not a JSON object, leaves every value empty except imPushCertificateName, which stays
 * "production". Otherwise each listed key with a string value overwrites its field.
 */
#include "shell/deployment_settings.h"

#include <utility>

#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/json.h"
#include "platform/process.h"
#include "platform/system_log.h"

namespace shell {
namespace {

DeploymentSettings load() {
  DeploymentSettings settings;
  // The IM library's push certificate is the production one unless the deployment says else.
  settings.imPushCertificateName = "production";
  auto path = platform::bundleFolder() / "settings.json";
  auto text = platform::readFile(path);
  if (!text) {
    platform::log("Deployment settings not found: " + path.string());
    return settings;
  }
  platform::Json json = platform::Json::parse(*text, nullptr, false);
  if (!json.is_object()) {
    platform::log("Deployment settings are not a JSON object: " + path.string());
    return settings;
  }
  std::pair<const char*, std::string*> fields[] = {
      {"weChatAppId", &settings.weChatAppId},
      {"weChatAppSecret", &settings.weChatAppSecret},
      {"qqShareAppId", &settings.qqShareAppId},
      {"qqShareAppKey", &settings.qqShareAppKey},
      {"shareAppKey", &settings.shareAppKey},
      {"imAppKey", &settings.imAppKey},
      {"imPushCertificateName", &settings.imPushCertificateName},
      {"weChatPayMerchantId", &settings.weChatPayMerchantId},
      {"weChatPayPartnerId", &settings.weChatPayPartnerId},
      {"weChatPayApiKey", &settings.weChatPayApiKey},
      {"weChatPayHost", &settings.weChatPayHost},
      {"alipayPartnerId", &settings.alipayPartnerId},
      {"alipaySellerAccount", &settings.alipaySellerAccount},
      {"alipayPrivateKey", &settings.alipayPrivateKey},
      {"storeHost", &settings.storeHost},
      {"storeAppId", &settings.storeAppId},
  };
  for (auto& [key, target] : fields) {
    auto it = json.find(key);
    // A key that is absent, or holds a non-string such as a number, keeps the field's earlier
    // value, so imPushCertificateName stays production. Only the key name is logged, never the
    // value.
    if (it != json.end() && it->is_string()) {
      *target = it->get<std::string>();
    } else {
      platform::log(std::string("Deployment setting missing: ") + key);
    }
  }
  return settings;
}

struct SettingsSlot {
  // load runs when the slot is constructed, inside the shared lookup made by deploymentSettings.
  DeploymentSettings settings = load();
};

}  // namespace

const DeploymentSettings& deploymentSettings() {
  return platform::Process::current().shared<SettingsSlot>().settings;
}

}  // namespace shell
