// The order signer: PEM layout, percent-encoding, and signatures checked against OpenSSL.
#include "payments/alipay/rsa_data_signer.h"

#include <gtest/gtest.h>
#include <openssl/ec.h>

#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#include "payments/alipay/rsa_sign.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "tests/payments_alipay/rsa_test_keys.h"
#include "tests/support/test_process.h"

namespace alipay {
namespace {

using alipay_test::PkeyPtr;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(text.substr(start, end - start));
  }
  out.push_back(text.substr(start));
  return out;
}

std::string brokenEvery(const std::string& text, std::size_t width, const std::string& breakText) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += width) out += text.substr(i, width) + breakText;
  return out;
}

std::string syntheticKey(std::size_t length) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string key;
  for (std::size_t i = 0; i < length; ++i) key += alphabet[(i * 7) % 64];
  return key;
}

TEST(RSADataSignerFormat, KeyOf848CharactersGivesThirteenLines) {
  const std::string key = syntheticKey(848);
  const std::string pem = RSADataSigner::formatPrivateKey(key);
  const auto parts = lines(pem);
  ASSERT_EQ(parts.size(), 13u);
  EXPECT_EQ(parts.front(), "-----BEGIN PRIVATE KEY-----");
  for (std::size_t i = 1; i <= 10; ++i) EXPECT_EQ(parts[i], key.substr((i - 1) * 79, 79));
  EXPECT_EQ(parts[11], key.substr(790));
  EXPECT_EQ(parts[11].size(), 58u);
  EXPECT_EQ(parts.back(), "-----END PRIVATE KEY-----");  // no line feed after it
}

TEST(RSADataSignerFormat, LineBreaksInTheKeyAreDropped) {
  const std::string key = syntheticKey(848);
  const std::string expected = RSADataSigner::formatPrivateKey(key);
  struct Case {
    const char* name;
    std::string key;
  } cases[] = {
      {"LF every 64", brokenEvery(key, 64, "\n")},
      {"CR every 76", brokenEvery(key, 76, "\r")},
      {"CR LF every 79", brokenEvery(key, 79, "\r\n")},
      {"mixed breaks",
       "\r\n" + key.substr(0, 5) + "\n\r" + key.substr(5, 300) + "\r" + key.substr(305) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RSADataSigner::formatPrivateKey(c.key), expected);
  }
}

TEST(RSADataSignerFormat, MultipleOf79LeavesAnEmptyLineBeforeTheEnd) {
  const std::string key = syntheticKey(158);
  EXPECT_EQ(RSADataSigner::formatPrivateKey(key), "-----BEGIN PRIVATE KEY-----\n" +
                                                      key.substr(0, 79) + "\n" + key.substr(79) +
                                                      "\n\n-----END PRIVATE KEY-----");
}

TEST(RSADataSignerUrlEncoding, OnlyTheUnreservedSetStays) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a+b/c==", "a%2Bb%2Fc%3D%3D"},
      {"!*'();:@&=+$,/?%#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
      {" \"<>\\^`{|}", "%20%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"\t\n\x7f", "%09%0A%7F"},
      {"é支", "%C3%A9%E6%94%AF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RSADataSigner::urlEncodedString(c.text), c.expected);
  }
}

class RSADataSignerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    key_ = new PkeyPtr(alipay_test::makeRsaKey(1024));
    ASSERT_TRUE(*key_ != nullptr);
  }
  static void TearDownTestSuite() {
    delete key_;
    key_ = nullptr;
  }
  static EVP_PKEY* key() { return key_->get(); }
  static std::string keyBody() { return alipay_test::privateKeyBody(key()); }

  testing_support::TestProcess process_;
  static PkeyPtr* key_;
};
PkeyPtr* RSADataSignerTest::key_ = nullptr;

TEST_F(RSADataSignerTest, MadeForThePluginAsADataSignerNamedRSA) {
  std::unique_ptr<DataSigner> signer = rsaSignerWithPrivateKey(keyBody());
  EXPECT_EQ(signer->algorithmName(), "RSA");
  EXPECT_TRUE(signer->signString("partner=\"P7\"").has_value());
}

TEST_F(RSADataSignerTest, SignsLikeOpenSslAndVerifies) {
  RSADataSigner signer(keyBody());
  const std::regex onlyLettersDigitsAndEscapes("^([A-Za-z0-9]|%2B|%2F|%3D)+$");
  const std::string texts[] = {
      "",
      "partner=\"2088000000000000\"&seller_id=\"pay@example.com\"&out_trade_no=\"N42\"&"
      "subject=\"iosKestrane支付\"&body=\"a \\\"quoted\\\" & thing\"&total_fee=\"0.01\"",
      "价格 é ü",
      std::string(5000, 'x'),
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    auto signature = signer.signString(text);
    ASSERT_TRUE(signature.has_value());
    auto reference = alipay_test::referenceSignature(key(), text);
    ASSERT_EQ(reference.size(), 128u);
    EXPECT_EQ(*signature, alipay_test::percentEncodedBase64(reference));
    EXPECT_TRUE(std::regex_match(*signature, onlyLettersDigitsAndEscapes));
    EXPECT_EQ(alipay_test::percentDecodedBase64(*signature).size(), 172u);
    EXPECT_TRUE(alipay_test::opensslVerifies(
        key(), text, alipay_test::unbase64(alipay_test::percentDecodedBase64(*signature))));
    EXPECT_EQ(signer.signString(text), signature);  // no random part
  }
}

TEST_F(RSADataSignerTest, SignsOnlyUpToTheFirstZeroByte) {
  RSADataSigner signer(keyBody());
  EXPECT_EQ(signer.signString(std::string_view("abc\0def", 7)), signer.signString("abc"));
}

TEST_F(RSADataSignerTest, KeyBrokenIntoLinesSignsTheSame) {
  const std::string body = keyBody();
  auto expected = RSADataSigner(body).signString("order");
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(RSADataSigner(brokenEvery(body, 64, "\r\n")).signString("order"), expected);
  EXPECT_EQ(RSADataSigner(brokenEvery(body, 76, "\r")).signString("order"), expected);
}

TEST_F(RSADataSignerTest, KeyNeverReachesTheDiskOrTheLog) {
  const std::string body = keyBody();
  ASSERT_TRUE(RSADataSigner(body).signString("order").has_value());
  RSADataSigner("damaged").signString("order");
  EXPECT_FALSE(std::filesystem::exists(platform::documentsFolder() / "AlixPay-RSAPrivateKey"));
  EXPECT_TRUE(std::filesystem::is_empty(platform::documentsFolder()));
  for (const auto& line : process_.logLines()) {
    EXPECT_EQ(line.find(body.substr(100, 40)), std::string::npos) << line;
  }
}

TEST_F(RSADataSignerTest, UnreadableKeyLogsAndGivesNoText) {
  PkeyPtr ecKey(EVP_EC_gen("P-256"), alipay_test::PkeyFree{});
  const std::string body = keyBody();
  struct Case {
    const char* name;
    std::string key;
  } cases[] = {
      {"empty", ""},
      {"not Base64 of a key", "this is not a key"},
      {"cut short", body.substr(0, body.size() / 2)},
      {"structure damaged", body.substr(0, 5) + (body[5] == 'A' ? "B" : "A") + body.substr(6)},
      {"not an RSA key", alipay_test::privateKeyBody(ecKey.get())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    process_.clearCaptured();
    EXPECT_EQ(RSADataSigner(c.key).signString("order"), std::nullopt);
    EXPECT_TRUE(process_.logContains("rsa_private read error : private key is NULL"));
  }
}

TEST_F(RSADataSignerTest, KeyFailingItsCheckGivesNoTextAndNoLogLine) {
  const std::string bad = alipay_test::inconsistentPrivateKeyBody(key());
  ASSERT_FALSE(bad.empty());
  EXPECT_EQ(RSADataSigner(bad).signString("order"), std::nullopt);
  EXPECT_TRUE(process_.logLines().empty());
}

TEST_F(RSADataSignerTest, KeyAbove2048BitsSigns) {
  PkeyPtr big = alipay_test::makeRsaKey(4096);
  auto signature = RSADataSigner(alipay_test::privateKeyBody(big.get())).signString("order");
  ASSERT_TRUE(signature.has_value());
  auto reference = alipay_test::referenceSignature(big.get(), "order");
  ASSERT_EQ(reference.size(), 512u);
  EXPECT_EQ(*signature, alipay_test::percentEncodedBase64(reference));
}

// Each signer is made for one payment, as the plug-in does, so every case goes through
// signers that share nothing but the process.
TEST_F(RSADataSignerTest, LaterSigningsWithTheSameKeyTextAgree) {
  PkeyPtr fresh = alipay_test::makeRsaKey(1024);
  const std::string body = alipay_test::privateKeyBody(fresh.get());
  const auto reference =
      alipay_test::percentEncodedBase64(alipay_test::referenceSignature(fresh.get(), "order"));
  for (int payment = 0; payment < 3; ++payment) {
    SCOPED_TRACE(payment);
    auto signature = RSADataSigner(body).signString("order");
    ASSERT_TRUE(signature.has_value());
    EXPECT_EQ(*signature, reference);
    EXPECT_TRUE(alipay_test::opensslVerifies(
        fresh.get(), "order",
        alipay_test::unbase64(alipay_test::percentDecodedBase64(*signature))));
  }
  EXPECT_TRUE(process_.logLines().empty());
}

TEST_F(RSADataSignerTest, FailingKeysFailEveryTime) {
  struct Case {
    const char* name;
    std::string key;
    bool logs;
  } cases[] = {
      {"unreadable", "this is not a key", true},
      {"fails its check", alipay_test::inconsistentPrivateKeyBody(key()), false},
  };
  for (const auto& c : cases) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      SCOPED_TRACE(std::string(c.name) + ", attempt " + std::to_string(attempt));
      process_.clearCaptured();
      EXPECT_EQ(RSADataSigner(c.key).signString("order"), std::nullopt);
      EXPECT_EQ(process_.logContains("rsa_private read error : private key is NULL"), c.logs);
    }
  }
}

TEST_F(RSADataSignerTest, DifferentKeysKeepTheirOwnKey) {
  PkeyPtr other = alipay_test::makeRsaKey(1024);
  const std::string bodies[] = {keyBody(), alipay_test::privateKeyBody(other.get())};
  EVP_PKEY* keys[] = {key(), other.get()};
  // Interleaved, so each key text is signed with both before and after the other was seen.
  for (int round = 0; round < 2; ++round) {
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE("round " + std::to_string(round) + ", key " + std::to_string(k));
      auto signature = RSADataSigner(bodies[k]).signString("order");
      ASSERT_TRUE(signature.has_value());
      const auto bytes = alipay_test::unbase64(alipay_test::percentDecodedBase64(*signature));
      EXPECT_TRUE(alipay_test::opensslVerifies(keys[k], "order", bytes));
      EXPECT_FALSE(alipay_test::opensslVerifies(keys[1 - k], "order", bytes));
    }
  }
}

TEST_F(RSADataSignerTest, SignsFromSeveralThreadsAtOnce) {
  PkeyPtr other = alipay_test::makeRsaKey(1024);
  const std::string bodies[] = {keyBody(), alipay_test::privateKeyBody(other.get())};
  const std::string expected[] = {
      alipay_test::percentEncodedBase64(alipay_test::referenceSignature(key(), "order")),
      alipay_test::percentEncodedBase64(alipay_test::referenceSignature(other.get(), "order"))};
  constexpr int kThreads = 4;
  constexpr int kRounds = 5;
  std::vector<std::vector<std::optional<std::string>>> results(
      kThreads, std::vector<std::optional<std::string>>(kRounds));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        results[t][r] = RSADataSigner(bodies[(t + r) % 2]).signString("order");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int r = 0; r < kRounds; ++r) {
      SCOPED_TRACE("thread " + std::to_string(t) + ", round " + std::to_string(r));
      EXPECT_EQ(results[t][r], expected[(t + r) % 2]);
    }
  }
}

TEST_F(RSADataSignerTest, SignsWithAKeyFile) {
  const auto path = (process_.home() / "key.pem").string();
  ASSERT_TRUE(
      platform::writeFileAtomically(path, RSADataSigner::formatPrivateKey(keyBody()), true));
  const std::string message = "order";
  Data signature;
  std::uint32_t length = 0;
  ASSERT_EQ(rsaSignWithKeyFile(reinterpret_cast<const std::uint8_t*>(message.data()),
                               static_cast<std::int32_t>(message.size()), signature, length, path),
            1);
  signature.resize(length);
  EXPECT_EQ(signature, alipay_test::referenceSignature(key(), message));

  EXPECT_EQ(rsaSignWithKeyFile(reinterpret_cast<const std::uint8_t*>(message.data()),
                               static_cast<std::int32_t>(message.size()), signature, length,
                               (process_.home() / "missing.pem").string()),
            0);
  EXPECT_TRUE(process_.logContains("rsa_private read error : private key is NULL"));
}

}  // namespace
}  // namespace alipay
