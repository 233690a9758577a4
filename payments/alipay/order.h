// One Alipay payment request and its order string, the exact text that gets signed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace alipay {

class Order {
 public:
  using Text = std::optional<std::string>;
  using ExtraParams = std::map<std::string, std::string>;

  // Each field is absent until set; setting it again replaces the value.
  const Text& partner() const { return partner_; }
  void setPartner(std::string value) { partner_ = std::move(value); }
  const Text& seller() const { return seller_; }
  void setSeller(std::string value) { seller_ = std::move(value); }
  const Text& tradeNO() const { return tradeNO_; }
  void setTradeNO(std::string value) { tradeNO_ = std::move(value); }
  const Text& productName() const { return productName_; }
  void setProductName(std::string value) { productName_ = std::move(value); }
  const Text& productDescription() const { return productDescription_; }
  void setProductDescription(std::string value) { productDescription_ = std::move(value); }
  const Text& amount() const { return amount_; }
  void setAmount(std::string value) { amount_ = std::move(value); }
  const Text& notifyURL() const { return notifyURL_; }
  void setNotifyURL(std::string value) { notifyURL_ = std::move(value); }
  const Text& service() const { return service_; }
  void setService(std::string value) { service_ = std::move(value); }
  const Text& paymentType() const { return paymentType_; }
  void setPaymentType(std::string value) { paymentType_ = std::move(value); }
  const Text& inputCharset() const { return inputCharset_; }
  void setInputCharset(std::string value) { inputCharset_ = std::move(value); }
  const Text& itBPay() const { return itBPay_; }
  void setItBPay(std::string value) { itBPay_ = std::move(value); }
  const Text& showUrl() const { return showUrl_; }
  void setShowUrl(std::string value) { showUrl_ = std::move(value); }
  const Text& rsaDate() const { return rsaDate_; }
  void setRsaDate(std::string value) { rsaDate_ = std::move(value); }
  const Text& appID() const { return appID_; }
  void setAppID(std::string value) { appID_ = std::move(value); }

  // Extra pairs appended after the fixed ones; the record only refers to such a map and
  // nothing hands it one, so this is always null here.
  const ExtraParams* extraParams() const { return extraParams_; }

  // The order string: key="value" pairs in a fixed key order, values written unescaped.
  std::string description() const;

 private:
  Text partner_;
  Text seller_;
  Text tradeNO_;
  Text productName_;
  Text productDescription_;
  Text amount_;
  Text notifyURL_;
  Text service_;
  Text paymentType_;
  Text inputCharset_;
  Text itBPay_;
  Text showUrl_;
  Text rsaDate_;
  Text appID_;
  const ExtraParams* extraParams_ = nullptr;
};

}  // namespace alipay
