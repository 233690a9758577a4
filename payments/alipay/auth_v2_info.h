// An Alipay authorisation request and its info string (key="value" pairs joined by "&").
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace alipay {

class APAuthV2Info {
 public:
  using Text = std::optional<std::string>;

  // Each field is read and written whole under a lock, so setters and readers may run on
  // different threads. Unset fields other than the two ids take a fixed default in the text.
  Text apiName() const { return get(apiName_); }
  void setApiName(std::string value) { set(apiName_, std::move(value)); }
  Text appName() const { return get(appName_); }
  void setAppName(std::string value) { set(appName_, std::move(value)); }
  Text appID() const { return get(appID_); }
  void setAppID(std::string value) { set(appID_, std::move(value)); }
  Text bizType() const { return get(bizType_); }
  void setBizType(std::string value) { set(bizType_, std::move(value)); }
  Text pid() const { return get(pid_); }
  void setPid(std::string value) { set(pid_, std::move(value)); }
  Text productID() const { return get(productID_); }
  void setProductID(std::string value) { set(productID_, std::move(value)); }
  Text scope() const { return get(scope_); }
  void setScope(std::string value) { set(scope_, std::move(value)); }
  Text targetID() const { return get(targetID_); }
  void setTargetID(std::string value) { set(targetID_, std::move(value)); }
  Text authType() const { return get(authType_); }
  void setAuthType(std::string value) { set(authType_, std::move(value)); }
  Text signDate() const { return get(signDate_); }
  void setSignDate(std::string value) { set(signDate_, std::move(value)); }
  Text service() const { return get(service_); }
  void setService(std::string value) { set(service_, std::move(value)); }

  // The info string, or nothing unless `appID` and `pid` are both exactly 16 characters.
  std::optional<std::string> description() const;

 private:
  Text get(const Text& field) const {
    std::lock_guard lock(mutex_);
    return field;
  }
  void set(Text& field, std::string value) {
    std::lock_guard lock(mutex_);
    field = std::move(value);
  }

  mutable std::mutex mutex_;
  Text apiName_;
  Text appName_;
  Text appID_;
  Text bizType_;
  Text pid_;
  Text productID_;
  Text scope_;
  Text targetID_;
  Text authType_;
  Text signDate_;
  Text service_;
};

}  // namespace alipay
