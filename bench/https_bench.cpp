// The cost of one HTTPS POST through the platform's client beside a bare libcurl POST with the
// same trust, both against the local sandbox endpoint. CPU time is the calling thread's (the
// server's work is not in it); wall time shows what the caller waits. A bare POST that reads
// curl's own system bundle afresh is measured too, as the cost the shared store avoids.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <time.h>

#include <chrono>
#include <string>

#include "platform/http_client.h"
#include "platform/trusted_certificates.h"
#include "sandbox/sandbox_server.h"
#include "tests/support/test_process.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kBody = "<xml><appid>wx-bench</appid><total_fee>1</total_fee></xml>";

double threadCpuMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

size_t keepBody(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

CURLcode useStore(CURL*, void* context, void* store) {
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(context), static_cast<X509_STORE*>(store));
  return CURLE_OK;
}

// A fresh easy handle per request, as the platform's client uses; `store` null leaves curl
// to read its default bundle, with `extraPem` added as a blob of its own.
long barePost(const std::string& url, X509_STORE* store, const std::string* bundle) {
  CURL* handle = curl_easy_init();
  std::string answer;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml");
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, kBody.c_str());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(kBody.size()));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &keepBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  if (store != nullptr) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &useStore);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, store);
  } else {
    curl_blob blob{const_cast<char*>(bundle->data()), bundle->size(), CURL_BLOB_COPY};
    curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
  }
  long status = 0;
  if (curl_easy_perform(handle) == CURLE_OK) {
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(handle);
  return status;
}

struct Sandbox {
  testing_support::TestProcess process;
  std::unique_ptr<sandbox::SandboxServer> server =
      sandbox::SandboxServer::start({"0123456789abcdef0123456789abcdef", true});
  std::string url;

  Sandbox() {
    if (!server) return;
    server->serve("/echo", {200, "text/xml", "<xml><return_code>SUCCESS</return_code></xml>", {}});
    platform::addTrustedCertificatePem(server->certificatePem());
    url = server->baseUrl() + "/echo";
  }
};

void BM_HttpsPostBesideBareCurl(benchmark::State& state) {
  Sandbox sandbox;
  if (!sandbox.server) return state.SkipWithError("the sandbox did not start");
  platform::TrustStore store = platform::trustedCertificateStore();
  platform::HttpRequest request;
  request.method = "POST";
  request.url = sandbox.url;
  request.headers = {{"Content-Type", "text/xml"}};
  request.body = kBody;
  // The first request of each kind builds what later ones reuse.
  platform::sendSynchronousRequest(request);
  barePost(sandbox.url, store.get(), nullptr);

  double clientCpu = 0, bareCpu = 0;
  Clock::duration clientWall{}, bareWall{};
  for (auto _ : state) {
    auto wall = Clock::now();
    double cpu = threadCpuMicroseconds();
    auto response = platform::sendSynchronousRequest(request);
    double middleCpu = threadCpuMicroseconds();
    auto middleWall = Clock::now();
    long bareStatus = barePost(sandbox.url, store.get(), nullptr);
    bareCpu += threadCpuMicroseconds() - middleCpu;
    bareWall += Clock::now() - middleWall;
    clientCpu += middleCpu - cpu;
    clientWall += middleWall - wall;
    if (!response || response->status != 200 || bareStatus != 200) {
      return state.SkipWithError("a POST got no 200");
    }
  }
  double n = static_cast<double>(state.iterations());
  state.counters["client_cpu_us"] = clientCpu / n;
  state.counters["bare_cpu_us"] = bareCpu / n;
  state.counters["cpu_ratio"] = clientCpu / bareCpu;
  state.counters["client_wall_us"] =
      std::chrono::duration<double, std::micro>(clientWall).count() / n;
  state.counters["bare_wall_us"] = std::chrono::duration<double, std::micro>(bareWall).count() / n;
}
BENCHMARK(BM_HttpsPostBesideBareCurl)->Unit(benchmark::kMillisecond);

// Curl's default: the whole system bundle read and parsed for each new handle.
void BM_BareCurlReadingTheSystemBundle(benchmark::State& state) {
  Sandbox sandbox;
  if (!sandbox.server) return state.SkipWithError("the sandbox did not start");
  std::string bundle;
  if (FILE* file = fopen("/etc/ssl/certs/ca-certificates.crt", "rb")) {
    char buffer[65536];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bundle.append(buffer, got);
    fclose(file);
  }
  bundle += "\n" + sandbox.server->certificatePem();
  double cpu = 0;
  for (auto _ : state) {
    double start = threadCpuMicroseconds();
    if (barePost(sandbox.url, nullptr, &bundle) != 200) {
      return state.SkipWithError("a POST got no 200");
    }
    cpu += threadCpuMicroseconds() - start;
  }
  state.counters["bare_cpu_us"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BareCurlReadingTheSystemBundle)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
