// HTTP over libcurl. Each thread keeps one easy handle so connections to the same host are reused.
#include "engine/util/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/util/log.h"
#include "engine/util/main_queue.h"

namespace engine::WebRequest {
namespace {

constexpr int kWorkerCount = 4;

void GlobalInit() {
    // curl_global_init is not thread-safe itself, so it runs once before any handle exists.
    static std::once_flag once;
    std::call_once(once, [] {
        CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (rc != CURLE_OK) Log::Error("WebRequest: curl_global_init failed: {}", curl_easy_strerror(rc));
    });
}

struct ThreadHandle {
    CURL* curl = nullptr;
    ~ThreadHandle() {
        if (curl) curl_easy_cleanup(curl);
    }
};

CURL* HandleForThisThread() {
    thread_local ThreadHandle handle;
    if (!handle.curl) handle.curl = curl_easy_init();
    return handle.curl;
}

// Clears the options (and the pointers into this call's locals) but keeps the connection cache.
struct ResetOnExit {
    CURL* curl;
    ~ResetOnExit() { curl_easy_reset(curl); }
};

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Workers and the count of requests not yet finished. Never destroyed: at exit workers may still be blocked
// in a transfer, and tearing the queue down under them would crash instead of simply ending the process.
class Pool {
public:
    void Enqueue(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            if (workers_.empty())
                for (int i = 0; i < kWorkerCount; ++i) workers_.emplace_back([this] { Run(); });
            jobs_.push_back(std::move(job));
            ++inFlight_;
        }
        wake_.notify_one();
    }

    void WaitIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return inFlight_ == 0; });
    }
    bool WaitIdleFor(double seconds) {
        std::unique_lock lock(mutex_);
        return idle_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return inFlight_ == 0; });
    }

private:
    void Run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            try {
                job();
            } catch (const std::exception& e) {
                Log::Error("WebRequest: worker job threw: {}", e.what());
            } catch (...) {
                Log::Error("WebRequest: worker job threw a non-standard exception");
            }
            {
                std::lock_guard lock(mutex_);
                --inFlight_;
            }
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> workers_;
    int inFlight_ = 0;
};

Pool& GetPool() {
    static Pool* pool = new Pool();
    return *pool;
}

}  // namespace

WebResponse SendBlocking(const std::string& url, const WebRequestOptions& options) {
    GlobalInit();
    WebResponse response;
    CURL* curl = HandleForThisThread();
    if (!curl) {
        response.error = "curl_easy_init failed";
        return response;
    }

    char errorBuffer[CURL_ERROR_SIZE] = {};
    ResetOnExit resetOnExit{curl};
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : options.headers) {
        // "Name:" alone would make curl drop the header; "Name;" is its way to send an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        headers = curl_slist_append(headers, line.c_str());
    }

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // signals cannot be used for time-outs on worker threads
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 16L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "PuzzleBox");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (options.timeoutSeconds > 0) {
        // Capped at about 24 days so the conversion to long milliseconds cannot overflow.
        auto ms = static_cast<long>(std::min(options.timeoutSeconds, 2.0e6) * 1000.0 + 0.5);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, ms < 1 ? 1L : ms);
    }

    const std::string& method = options.method;
    if (method == "GET" && options.body.empty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else {
        // A body makes curl send a POST; any other verb is then written over the request line.
        if (!options.body.empty() || method == "POST") {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(options.body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, options.body.data());
        }
        if (method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(headers);

    if (rc != CURLE_OK) {
        response.result = WebResult::ConnectionError;
        response.timedOut = rc == CURLE_OPERATION_TIMEDOUT;
        response.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
        response.body.clear();
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
        return response;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    if (response.status >= 400) {
        response.result = WebResult::ProtocolError;
        response.error = fmt::format("HTTP {}", response.status);
    } else {
        response.result = WebResult::Success;
    }
    return response;
}

void Send(std::string url, WebRequestOptions options, std::function<void(const WebResponse&)> done) {
    GlobalInit();
    GetPool().Enqueue([url = std::move(url), options = std::move(options), done = std::move(done)]() mutable {
        WebResponse response = SendBlocking(url, options);
        if (done) MainThread::Post([done = std::move(done), response = std::move(response)] { done(response); });
    });
}

void Get(std::string url, double timeoutSeconds, std::function<void(const WebResponse&)> done) {
    WebRequestOptions options;
    options.timeoutSeconds = timeoutSeconds;
    Send(std::move(url), std::move(options), std::move(done));
}

void WaitIdle() { GetPool().WaitIdle(); }

bool WaitIdleFor(double seconds) { return GetPool().WaitIdleFor(seconds); }

}  // namespace engine::WebRequest
