// The Alipay plug-in driven as the page drives it: the order handed to the Alipay library, its
// signature checked with OpenSSL, and the payment's result read back out of the page.
#include "payments/alipay/al_pay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clients/alipay_library.h"
#include "tests/payments_alipay/rsa_test_keys.h"
#include "tests/support/app_harness.h"

namespace alipay {
namespace {

using testing_support::AppHarness;

// Passed as the third pay argument and expected verbatim as notify_url in the order.
const std::string kNotify = "https://example.com/alipay/notify";

// The order string with the sample bundle's partner and seller and the plug-in's fixed values.
std::string expectedOrder(const std::string& tradeNO, const std::string& amount,
                          const std::string& body) {
  // Fields come in a fixed order, and each value goes between double quotes with nothing escaped,
  // so a quote or an ampersand in the body appears raw.
  return "partner=\"2088000000000000\"&seller_id=\"seller@example.com\"&out_trade_no=\"" + tradeNO +
         "\"&subject=\"iosKestrane支付\"&body=\"" + body + "\"&total_fee=\"" + amount +
         "\"&notify_url=\"" + kNotify +
         "\"&service=\"mobile.securitypay.pay\"&payment_type=\"1\"&_input_charset=\"utf-8\"&it_b_"
         "pay=\"30m\"";
}

struct SignedOrder {
  std::string order;
  std::string signature;  // as written between the quotes of sign="..."
};

// Splits `O&sign="S"&sign_type="RSA"`; an empty order when the text has another form.
SignedOrder splitFinalOrder(const std::string& text) {
  // `"&sign_type="RSA"` is 17 characters and must end the text exactly.
  const std::string tail = "\"&sign_type=\"RSA\"";
  // rfind takes the last `&sign="`, so the same text earlier in the order cannot cut the order
  // short.
  auto sign = text.rfind("&sign=\"");
  if (sign == std::string::npos || text.size() < tail.size() ||
      text.compare(text.size() - tail.size(), tail.size(), tail) != 0) {
    return {};
  }
  // 7 is the length of `&sign="`. For `O&sign="S"&sign_type="RSA"` (26 characters), sign is 1 and
  // start is 8, giving order "O" and a signature of 26 - 17 - 8 = 1 character, "S".
  std::size_t start = sign + 7;
  return {text.substr(0, sign), text.substr(start, text.size() - tail.size() - start)};
}

// The shape in which app_.received() records a Payment.callback('ALPay', status) that reached the
// page.
platform::Json pageCall(const std::string& status) {
  return {{"call", "Payment.callback"}, {"args", platform::Json::array({"ALPay", status})}};
}

// A bundle copy whose merchant key is made here, so the test can check the signatures.
class ALPayTest : public ::testing::Test {
 protected:
  // Made once for the suite and shared by every test through key_, before any fixture member is
  // built.
  static void SetUpTestSuite() { key_ = alipay_test::makeRsaKey(1024); }

  // Called from app_'s initializer. bundleFolder_ is declared before app_, so the folder already
  // exists when the bundle is copied into it.
  AppHarness::Options options() {
    AppHarness::Options options;
    std::string body = alipay_test::privateKeyBody(key_.get());
    options.process.bundle = testing_support::copySampleBundle(
        bundleFolder_,
        [&](platform::Json&, platform::Json& settings) { settings["alipayPrivateKey"] = body; });
    return options;
  }
  void TearDown() override { std::filesystem::remove_all(bundleFolder_); }

  bool verifies(const SignedOrder& order) {
    // The signature in the order is Base64 that was then percent-encoded, so both layers are
    // undone. If decoding yields nothing, the order counts as not verifying.
    auto signature = alipay_test::unbase64(alipay_test::percentDecodedBase64(order.signature));
    return !signature.empty() && alipay_test::opensslVerifies(key_.get(), order.order, signature);
  }

  static inline alipay_test::PkeyPtr key_;
  std::filesystem::path bundleFolder_ = testing_support::makeTempDir("kestrane-alpay-bundle");
  AppHarness app_{options()};
};

TEST_F(ALPayTest, PayHandsOneSignedOrderWithTheReturnSchemeAndNeverAnswers) {
  app_.call("ALPay", "pay", {"N42", "0.01", kNotify, "Two lunch boxes"});

  auto& library = clients::AlipayLibrary::shared();
  // The order reaches the library exactly once, with "alisdk", the scheme the return URLs in later
  // tests use.
  EXPECT_EQ(library.payCount(), 1);
  EXPECT_EQ(library.lastScheme(), "alisdk");
  ASSERT_TRUE(library.lastOrderString());
  SignedOrder order = splitFinalOrder(*library.lastOrderString());
  EXPECT_EQ(order.order, expectedOrder("N42", "0.01", "Two lunch boxes"));
  EXPECT_TRUE(verifies(order));
  // The payment stays waiting, and nothing is answered or sent to the page until a result arrives.
  EXPECT_TRUE(library.paymentWaiting());
  EXPECT_EQ(app_.answers(), platform::Json::array());
  EXPECT_EQ(app_.received(), platform::Json::array());
  const std::string keyBody = alipay_test::privateKeyBody(key_.get());
  // Only the key's first 64 characters are looked for in each log line, enough to catch the key
  // being written out.
  for (const auto& line : app_.testProcess().logLines()) {
    EXPECT_EQ(line.find(keyBody.substr(0, 64)), std::string::npos) << "the key was logged";
  }
}

TEST_F(ALPayTest, ArgumentsEnterTheOrderAsTheirTextUnchanged) {
  struct Case {
    const char* name;
    platform::Json tradeNO;
    platform::Json amount;
    std::string description;
    std::string expectedTradeNO;
    std::string expectedAmount;
  } cases[] = {
      {"amount as text", "N1", "0.01", "Lunch", "N1", "0.01"},
      {"amount as number", "N2", 0.01, "Lunch", "N2", "0.01"},
      {"whole numbers stay whole", 20240001, 12, "Lunch", "20240001", "12"},
      {"quote and ampersand in the description", "N3", "5", "Box \"large\" & co", "N3", "5"},
      {"empty description", "N4", "1.5", "", "N4", "1.5"},
  };
  auto& library = clients::AlipayLibrary::shared();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // payCount grows with each pay on the shared library, so each case compares against the count
    // just before it.
    int before = library.payCount();
    app_.call("ALPay", "pay", {c.tradeNO, c.amount, kNotify, c.description});
    ASSERT_EQ(library.payCount(), before + 1);
    // value_or("") turns a missing order into an empty split, so the comparison fails instead of
    // dereferencing nothing.
    SignedOrder order = splitFinalOrder(library.lastOrderString().value_or(""));
    EXPECT_EQ(order.order, expectedOrder(c.expectedTradeNO, c.expectedAmount, c.description));
    EXPECT_TRUE(verifies(order));
  }
  EXPECT_EQ(app_.answers(), platform::Json::array());
}

TEST_F(ALPayTest, ArgumentsThatAreNotTextsOrNumbersPayNothing) {
  struct Case {
    const char* name;
    platform::Json args;
  } cases[] = {
      {"no arguments", platform::Json::array()},
      {"three arguments", {"N1", "0.01", kNotify}},
      {"null amount", {"N1", nullptr, kNotify, "Lunch"}},
      {"boolean order number", {true, "0.01", kNotify, "Lunch"}},
      {"object description", {"N1", "0.01", kNotify, platform::Json::object({{"text", "Lunch"}})}},
      {"list as notify URL", {"N1", "0.01", platform::Json::array({kNotify}), "Lunch"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each malformed argument list is sent in turn; none may reach the library, be answered or
    // call the page.
    app_.call("ALPay", "pay", c.args);
  }
  EXPECT_EQ(clients::AlipayLibrary::shared().payCount(), 0);
  // One log line names the rule the arguments broke.
  EXPECT_TRUE(app_.testProcess().logContains("ALPay pay needs four texts or numbers"));
  EXPECT_EQ(app_.answers(), platform::Json::array());
  EXPECT_EQ(app_.received(), platform::Json::array());
}

// Each result completes a payment made just before, either in the library's own screens or by
// Alipay's return URL, and reaches the page exactly once, read back from the page.
TEST_F(ALPayTest, ResultStatusReachesThePageUnchanged) {
  struct Case {
    const char* name;
    std::string finishStatus;  // ends in the library's screens when set
    std::string returnUrl;     // otherwise Alipay's return URL
    std::string expectedStatus;
    std::string expectedScript;  // checked when set
  } cases[] = {
      {"paid in the library's screens", "9000", "", "9000",
       "window.Payment.callback('ALPay', '9000');"},
      {"paid in Alipay", "", "alisdk://safepay/?resultStatus=9000&memo=&result=ok", "9000", ""},
      {"cancelled in Alipay", "", "alisdk://safepay/?resultStatus=6001&memo=cancel", "6001",
       "window.Payment.callback('ALPay', '6001');"},
      {"no status", "", "alisdk://safepay/?memo=lost", "(null)",
       "window.Payment.callback('ALPay', '(null)');"},
      {"single quote", "it's", "", "it's", ""},
      {"backslash and quote in the URL", "", "alisdk://safepay/?resultStatus=a%5C%27b%22c",
       "a\\'b\"c", ""},
      {"line breaks", "", "alisdk://safepay/?resultStatus=1%0A2%E2%80%A83", "1\n2\u20283", ""},
  };
  auto& library = clients::AlipayLibrary::shared();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app_.call("ALPay", "pay", {"N42", "0.01", kNotify, "Lunch"});
    ASSERT_TRUE(library.paymentWaiting());
    std::size_t before = app_.received().size();
    // Page traces are counted before the result, so the check below sees exactly one new script.
    auto pageCalls = app_.testProcess().traced("page").size();
    if (!c.finishStatus.empty()) {
      EXPECT_TRUE(library.finishPayment(c.finishStatus));
    } else {
      // The fallback given here runs only when no payment is waiting, so reaching it here fails
      // the test.
      library.processReturnUrl(c.returnUrl, [](const platform::Json&) {
        ADD_FAILURE() << "the fallback ran while a payment was waiting";
      });
    }
    // Lets the result travel to the page before received() and the traces are read.
    app_.runUntilIdle();
    auto received = app_.received();
    ASSERT_EQ(received.size(), before + 1);
    // A missing resultStatus arrives as the text "(null)". %5C%27 and %22 percent-decode to a
    // backslash, a single quote and a double quote, and %0A and %E2%80%A8 to a line feed and
    // U+2028; each must reach the page as it is.
    EXPECT_EQ(received.back(), pageCall(c.expectedStatus));
    auto traced = app_.testProcess().traced("page");
    ASSERT_EQ(traced.size(), pageCalls + 1);
    if (!c.expectedScript.empty()) {
      EXPECT_EQ(traced.back(), c.expectedScript);
    }

    // The payment is over: a repeated return URL goes to the fallback, not to the page.
    bool fallback = false;
    // With the payment finished nothing waits, so this URL goes to the fallback and received()
    // does not grow.
    library.processReturnUrl("alisdk://safepay/?resultStatus=9000",
                             [&](const platform::Json&) { fallback = true; });
    EXPECT_TRUE(fallback);
    EXPECT_EQ(app_.received().size(), before + 1);
  }
  EXPECT_EQ(app_.answers(), platform::Json::array());
}

TEST(ALPayDamagedKeyTest, FailedSigningReachesNeitherTheLibraryNorThePage) {
  // A key of this test's own, separate from the suite's key_, damaged in several ways below.
  auto key = alipay_test::makeRsaKey(1024);
  std::string good = alipay_test::privateKeyBody(key.get());
  std::string flipped = good;
  // Swaps one character at offset 400 for a different Base64 letter, so the text still decodes but
  // the key inside is changed.
  flipped[400] = flipped[400] == 'A' ? 'B' : 'A';
  struct Case {
    const char* name;
    std::string key;
  } cases[] = {
      {"cut short", good.substr(0, good.size() / 2)},
      {"one character changed", flipped},
      {"fails the key check", alipay_test::inconsistentPrivateKeyBody(key.get())},
      {"not Base64", "not a key"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto folder = testing_support::makeTempDir("kestrane-alpay-bundle");
    {
      AppHarness::Options options;
      options.process.bundle = testing_support::copySampleBundle(
          folder,
          [&](platform::Json&, platform::Json& settings) { settings["alipayPrivateKey"] = c.key; });
      AppHarness app(options);
      app.call("ALPay", "pay", {"N42", "0.01", kNotify, "Lunch"});
      // When signing fails, nothing reaches the library, nothing is answered and no script runs in
      // the page.
      EXPECT_EQ(clients::AlipayLibrary::shared().payCount(), 0);
      EXPECT_EQ(app.answers(), platform::Json::array());
      EXPECT_EQ(app.received(), platform::Json::array());
      EXPECT_TRUE(app.testProcess().traced("page").empty());
    }
    std::filesystem::remove_all(folder);
  }
}

TEST(ALPaySampleBundleTest, TheSampleKeySigns) {
  // The default harness uses the sample bundle as it is, so only the order text is checked here,
  // not the signature.
  AppHarness app;
  app.call("ALPay", "pay", {"N42", 0.01, kNotify, "Lunch"});
  auto& library = clients::AlipayLibrary::shared();
  ASSERT_EQ(library.payCount(), 1);
  EXPECT_EQ(splitFinalOrder(*library.lastOrderString()).order,
            expectedOrder("N42", "0.01", "Lunch"));
  // true because a payment was waiting; the status then reaches the page once.
  EXPECT_TRUE(library.finishPayment("9000"));
  EXPECT_EQ(app.received(), platform::Json::array({pageCall("9000")}));
}

}  // namespace
}  // namespace alipay
