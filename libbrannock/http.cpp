/*
 * Makes one blocking GET per call through libcurl. While the transfer runs, curl hands the body
 * over in chunks to collect, which appends them to the response through the Sink; http_get then
 * reads the status code, or turns curl's error into a Refusal.
 */
#include "libbrannock/http.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <stdexcept>

#include "libbrannock/refusal.hpp"

namespace brannock {

namespace {

struct Sink {
  std::string* body;
  size_t maxBody;
};

size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t bytes = size * count;
  // The limit itself is allowed: with maxBody 10 and 8 bytes held, a chunk of 2 is kept and one of
  // 3 is refused whole.
  if (sink->body->size() + bytes > sink->maxBody) return 0;  // makes curl stop with a write error
  sink->body->append(data, bytes);
  return bytes;
}

}  // namespace

HttpResponse http_get(const std::string& url, std::chrono::milliseconds timeout, size_t maxBody) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) throw Refusal("cannot start the HTTP client");

  HttpResponse response;
  Sink sink{&response.body, maxBody};
  char error[CURL_ERROR_SIZE] = {0};
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  // Only the web: a caller's address must not reach files or other protocols.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  // Keeps curl from using signals for its timeouts, which do not mix with several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) {
    if (rc == CURLE_WRITE_ERROR) throw Refusal("response larger than " + std::to_string(maxBody) + " bytes");
    // The buffer stays empty when curl has no detail to add; the general text for the code is used
    // then.
    throw Refusal(error[0] ? error : curl_easy_strerror(rc));
  }
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace brannock
