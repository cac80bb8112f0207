// HTTP requests over libcurl: asynchronous on a small worker pool with completion on the main loop, or blocking.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

/// ProtocolError: the server answered with an HTTP status >= 400.
enum class WebResult { Success, ConnectionError, ProtocolError };

struct WebResponse {
    WebResult result = WebResult::ConnectionError;
    long status = 0;    ///< HTTP status; 0 when no answer arrived
    std::string body;   ///< empty on a connection error
    std::string error;  ///< empty on success
    bool timedOut = false;
};

struct WebRequestOptions {
    std::string method = "GET";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    /// Limit on the whole request (connect, send and receive); <= 0 means no limit.
    double timeoutSeconds = 10;
};

namespace WebRequest {
/// Runs on a worker thread (a small pool); `done` runs on the main loop, posted through MainThread::Post.
void Send(std::string url, WebRequestOptions options, std::function<void(const WebResponse&)> done);
void Get(std::string url, double timeoutSeconds, std::function<void(const WebResponse&)> done);
/// Runs on the calling thread.
WebResponse SendBlocking(const std::string& url, const WebRequestOptions& options);
/// Blocks until every request in flight has finished its worker part and posted its completion (shutdown, tests).
void WaitIdle();
/// Like WaitIdle, giving up after `seconds` of real time; true when nothing is in flight any more.
bool WaitIdleFor(double seconds);
}  // namespace WebRequest

}  // namespace engine
