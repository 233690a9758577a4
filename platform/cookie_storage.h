// The shared cookie storage. Only its accept policy is kept: no loading here sends cookies.
#pragma once

namespace platform {

enum class CookieAcceptPolicy {
  Always = 0,
  Never = 1,
  OnlyFromMainDocumentDomain = 2,
};

class CookieStorage {
 public:
  static CookieStorage& shared();
  CookieAcceptPolicy cookieAcceptPolicy() const { return policy_; }
  void setCookieAcceptPolicy(CookieAcceptPolicy policy) { policy_ = policy; }

 private:
  CookieAcceptPolicy policy_ = CookieAcceptPolicy::OnlyFromMainDocumentDomain;
};

}  // namespace platform
