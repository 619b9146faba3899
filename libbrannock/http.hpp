// A plain HTTP GET for the framework's few network needs (the update check).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace brannock {

struct HttpResponse {
  long status = 0;
  std::string body;
};

// Fetches `url` within `timeout` (connecting included). Bodies longer than `maxBody` bytes are
// refused. Throws a Refusal with the reason on any transport failure; an HTTP error
// status is not a failure here.
HttpResponse http_get(const std::string& url, std::chrono::milliseconds timeout, size_t maxBody = 1u << 20);

}  // namespace brannock
