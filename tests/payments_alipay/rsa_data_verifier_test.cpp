// The RSA-SHA1 verifier and the MD5 stub signer.
#include "payments/alipay/rsa_data_verifier.h"

#include <gtest/gtest.h>

#include "payments/alipay/md5_data_signer.h"
#include "payments/alipay/rsa_data_signer.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "tests/payments_alipay/rsa_test_keys.h"
#include "tests/support/test_process.h"

namespace alipay {
namespace {

using alipay_test::PkeyPtr;

TEST(RSADataVerifierFormat, LinesOf76AndAFinalLineFeed) {
  const std::string k76(76, 'A');
  struct Case {
    const char* name;
    std::string key;
    std::string expected;
  } cases[] = {
      {"77 characters", k76 + "B",
       "-----BEGIN PUBLIC KEY-----\n" + k76 + "\nB\n-----END PUBLIC KEY-----\n"},
      {"76 characters", k76,
       "-----BEGIN PUBLIC KEY-----\n" + k76 + "\n\n-----END PUBLIC KEY-----\n"},
      {"empty", "", "-----BEGIN PUBLIC KEY-----\n\n-----END PUBLIC KEY-----\n"},
      {"77 broken by LF", k76.substr(0, 10) + "\n" + k76.substr(10) + "\nB",
       "-----BEGIN PUBLIC KEY-----\n" + k76 + "\nB\n-----END PUBLIC KEY-----\n"},
      {"77 broken by CR and CR LF", "\r" + k76.substr(0, 64) + "\r\n" + k76.substr(64) + "B\r",
       "-----BEGIN PUBLIC KEY-----\n" + k76 + "\nB\n-----END PUBLIC KEY-----\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RSADataVerifier::formatPublicKey(c.key), c.expected);
  }
}

class RSADataVerifierTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    key_ = new PkeyPtr(alipay_test::makeRsaKey(1024));
    other_ = new PkeyPtr(alipay_test::makeRsaKey(1024));
  }
  static void TearDownTestSuite() {
    delete key_;
    delete other_;
  }
  static EVP_PKEY* key() { return key_->get(); }
  static EVP_PKEY* other() { return other_->get(); }
  // The signer's text before its percent-encoding.
  static std::string signedBySigner(EVP_PKEY* key, const std::string& text) {
    auto signature = RSADataSigner(alipay_test::privateKeyBody(key)).signString(text);
    return signature ? alipay_test::percentDecodedBase64(*signature) : std::string();
  }
  static std::string changedAt(std::string text, std::size_t at) {
    text[at] = text[at] == 'A' ? 'B' : 'A';
    return text;
  }

  testing_support::TestProcess process_;
  static PkeyPtr* key_;
  static PkeyPtr* other_;
};
PkeyPtr* RSADataVerifierTest::key_ = nullptr;
PkeyPtr* RSADataVerifierTest::other_ = nullptr;

TEST_F(RSADataVerifierTest, SignerSignatureVerifiesAndOneChangeBreaksIt) {
  RSADataVerifier verifier(alipay_test::publicKeyBody(key()));
  EXPECT_EQ(verifier.algorithmName(), "RSA");
  const std::string texts[] = {"partner=\"P7\"&out_trade_no=\"N42\"&total_fee=\"0.01\"",
                               "A single line", "Abc 价格 é"};
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    const std::string signature = signedBySigner(key(), text);
    ASSERT_FALSE(signature.empty());
    EXPECT_TRUE(verifier.verifyString(text, signature));
    EXPECT_FALSE(verifier.verifyString(changedAt(text, 0), signature));
    EXPECT_FALSE(verifier.verifyString(text, changedAt(signature, 0)));
    EXPECT_FALSE(verifier.verifyString(text, changedAt(signature, 100)));
  }
  EXPECT_TRUE(verifier.verifyString("", signedBySigner(key(), "")));
}

TEST_F(RSADataVerifierTest, NonAsciiTextIsVerifiedOverAllItsBytes) {
  RSADataVerifier verifier(alipay_test::publicKeyBody(key()));
  const std::string text = "订单 total 价格";  // 11 characters, 19 bytes
  auto whole = alipay_test::referenceSignature(key(), text);
  auto prefix = alipay_test::referenceSignature(key(), text.substr(0, 11));
  EXPECT_TRUE(verifier.verifyString(text, alipay_test::base64(whole)));
  EXPECT_FALSE(verifier.verifyString(text, alipay_test::base64(prefix)));
}

TEST_F(RSADataVerifierTest, KeyBrokenIntoLinesVerifies) {
  const std::string body = alipay_test::publicKeyBody(key());
  std::string broken;
  for (std::size_t i = 0; i < body.size(); i += 64) broken += body.substr(i, 64) + "\r\n";
  EXPECT_TRUE(RSADataVerifier(broken).verifyString("order", signedBySigner(key(), "order")));
}

TEST_F(RSADataVerifierTest, BadSignaturesAndKeysFail) {
  const std::string good = signedBySigner(key(), "order");
  const std::string publicKey = alipay_test::publicKeyBody(key());
  struct Case {
    const char* name;
    std::string key;
    std::string signature;
  } cases[] = {
      {"signed by another key", publicKey, signedBySigner(other(), "order")},
      {"verified under another key", alipay_test::publicKeyBody(other()), good},
      {"empty signature", publicKey, ""},
      {"only pads", publicKey, "===="},
      {"not Base64", publicKey, good.substr(0, 20) + "!" + good.substr(21)},
      {"not a multiple of four", publicKey, good.substr(1)},
      {"too short for the key", publicKey, good.substr(0, 84)},
      {"too long for the key", publicKey, good.substr(0, 168) + "AAAA" + good.substr(168)},
      {"line feed inside", publicKey, good.substr(0, 76) + "\n" + good.substr(76)},
      {"empty key", "", good},
      {"private key given", alipay_test::privateKeyBody(key()), good},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(RSADataVerifier(c.key).verifyString("order", c.signature));
  }
}

TEST_F(RSADataVerifierTest, KeyFileHoldsTheLatestKey) {
  const auto path = platform::documentsFolder() / "AlixPay-RSAPublicKey";
  const std::string first = alipay_test::publicKeyBody(key());
  const std::string second = alipay_test::publicKeyBody(other());
  RSADataVerifier(first).verifyString("order", "");
  EXPECT_EQ(platform::readFile(path), RSADataVerifier::formatPublicKey(first));
  RSADataVerifier(second).verifyString("order", "");
  EXPECT_EQ(platform::readFile(path), RSADataVerifier::formatPublicKey(second));
}

TEST_F(RSADataVerifierTest, MissingKeyFileGivesZero) {
  const std::string message = "order";
  auto signature = alipay_test::referenceSignature(key(), message);
  EXPECT_EQ(rsaVerifyWithKeyFile(reinterpret_cast<const std::uint8_t*>(message.data()),
                                 static_cast<std::int32_t>(message.size()), signature.data(),
                                 static_cast<std::uint32_t>(signature.size()),
                                 (process_.home() / "missing").string()),
            0);
}

TEST(MD5DataSigner, NamesMD5AndSignsWithTheEmptyText) {
  MD5DataSigner signer;
  EXPECT_EQ(signer.algorithmName(), "MD5");
  for (const char* text : {"", "order", "价格"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(signer.signString(text), std::optional<std::string>(""));
  }
}

}  // namespace
}  // namespace alipay
