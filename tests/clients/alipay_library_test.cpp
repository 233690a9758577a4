// The Alipay library stand-in: every payment's callback runs exactly once, at the moment the
// payment ends; return URLs complete the waiting payment or reach the fallback.
#include "clients/alipay_library.h"

#include <gtest/gtest.h>

#include "platform/application.h"
#include "tests/support/test_process.h"

namespace {

using clients::AlipayLibrary;

// A signed order with partner, fee, sign and sign_type RSA, which the library accepts as a payment
// to run.
constexpr const char* kSignedOrder =
    "partner=\"2088\"&total_fee=\"0.01\"&sign=\"c2lnbg%3D%3D\"&sign_type=\"RSA\"";

// Collects the results given to the payment callback and to the fallback callback in separate
// lists, so each can be counted; the callbacks capture this, so a Results has to outlive every
// call they receive.
struct Results {
  std::vector<platform::Json> paid;
  std::vector<platform::Json> fallback;
  clients::AlipayResultCallback payment() {
    return [this](const platform::Json& result) { paid.push_back(result); };
  }
  clients::AlipayResultCallback fallbackCallback() {
    return [this](const platform::Json& result) { fallback.push_back(result); };
  }
};

TEST(AlipayLibraryTest, RefusedOrderStringsEndAtOnce) {
  // Empty, without sign, without sign_type, and with a sign_type other than RSA: every one of
  // these is refused.
  const char* orders[] = {"", "partner=\"2088\"", "partner=\"2088\"&sign=\"x\"",
                          "partner=\"2088\"&sign=\"x\"&sign_type=\"DSA\""};
  for (const char* order : orders) {
    SCOPED_TRACE(order);
    testing_support::TestProcess process;
    Results results;
    AlipayLibrary::shared().payOrderString(order, "alisdk", results.payment());
    // The callback has already run before payOrderString returns, with status 4000, and neither a
    // waiting payment nor an opened URL is left behind.
    ASSERT_EQ(results.paid.size(), 1u) << "inside payOrderString";
    EXPECT_EQ(results.paid[0]["resultStatus"], "4000");
    EXPECT_FALSE(AlipayLibrary::shared().paymentWaiting());
    EXPECT_TRUE(platform::Application::shared().openedUrls().empty());
  }
}

TEST(AlipayLibraryTest, PaymentEndsInTheLibrarysOwnScreensOnce) {
  testing_support::TestProcess process;
  // With the alipay scheme unopenable, the payment waits in the library's own screens until
  // finishPayment ends it.
  platform::Application::shared().setCanOpenScheme("alipay", false);
  Results results;
  auto& library = AlipayLibrary::shared();
  library.payOrderString(kSignedOrder, "alisdk", results.payment());
  EXPECT_TRUE(results.paid.empty());
  EXPECT_TRUE(library.paymentWaiting());
  EXPECT_EQ(library.lastScheme(), "alisdk");
  EXPECT_EQ(library.lastOrderString(), kSignedOrder);

  EXPECT_TRUE(library.finishPayment("6001"));
  ASSERT_EQ(results.paid.size(), 1u);
  EXPECT_EQ(results.paid[0]["resultStatus"], "6001");
  // The payment has already ended, so a second finishPayment returns false and calls nothing.
  EXPECT_FALSE(library.finishPayment("9000"));
  EXPECT_EQ(results.paid.size(), 1u);
}

TEST(AlipayLibraryTest, SafepayReturnCompletesTheWaitingPaymentOnceThenFallsBack) {
  testing_support::TestProcess process;
  Results results;
  auto& library = AlipayLibrary::shared();
  library.payOrderString(kSignedOrder, "alisdk", results.payment());
  ASSERT_EQ(platform::Application::shared().openedUrls().size(), 1u) << "handed to Alipay";

  const std::string url = "alisdk://safepay/?resultStatus=9000&memo=%E6%88%90%E5%8A%9F";
  // A host other than safepay leaves the waiting payment untouched.
  library.processReturnUrl("alisdk://other/?resultStatus=9000", results.fallbackCallback());
  EXPECT_TRUE(results.paid.empty()) << "only host safepay counts";
  library.processReturnUrl(url, results.fallbackCallback());
  ASSERT_EQ(results.paid.size(), 1u);
  EXPECT_EQ(results.paid[0]["resultStatus"], "9000");
  EXPECT_EQ(results.paid[0]["memo"], "成功");
  EXPECT_TRUE(results.fallback.empty());

  // Once the waiting payment is completed, the same URL reaches the fallback instead, with its
  // status parsed the same way.
  library.processReturnUrl(url, results.fallbackCallback());
  EXPECT_EQ(results.paid.size(), 1u);
  ASSERT_EQ(results.fallback.size(), 1u);
  EXPECT_EQ(results.fallback[0]["resultStatus"], "9000");
}

TEST(AlipayLibraryTest, ReturnWithNothingWaitingGoesToTheFallbackOnly) {
  testing_support::TestProcess process;
  Results results;
  AlipayLibrary::shared().processReturnUrl("alisdk://safepay/?resultStatus=6001",
                                           results.fallbackCallback());
  ASSERT_EQ(results.fallback.size(), 1u);
  EXPECT_EQ(results.fallback[0]["resultStatus"], "6001");
  // A null fallback has to be accepted when nothing is waiting.
  AlipayLibrary::shared().processReturnUrl("alisdk://safepay/?resultStatus=6001", nullptr);
}

}  // namespace
