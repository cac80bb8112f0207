#include "kit/services/connection_manager.h"

#include <memory>
#include <utility>

#include "engine/core/scene_object.h"
#include "platform/network/reachability.h"

namespace ZetToolKit {

ConnectionManager* ConnectionManager::Instance() {
    if (!instance) {
        engine::SceneObject* object = engine::SceneObject::Create("ConnectionManager");
        instance = object->AddComponent<ConnectionManager>();
    }
    return instance.get();
}

void ConnectionManager::Awake() {
    if (!instance) instance = this;
}

void ConnectionManager::OnDestroy() {
    if (instance.get() == this) instance.reset();
}

void ConnectionManager::CheckConnection(CompleteMethod completeMethod) {
    if (platform::Reachability::Current() == platform::NetworkReachability::NotReachable) {
        if (completeMethod) completeMethod(ConnectionResult::NetworkCardDisabled);
        return;
    }
    // A new round supersedes the previous one: its probes can no longer decide anything.
    StopAllRoutines();
    const uint64_t round = ++round_;
    completeMethod_ = std::move(completeMethod);
    const std::vector<std::string> domains = ZetCommonConfig::ProbeAddresses();
    availableServers = static_cast<int32_t>(domains.size());
    if (domains.empty()) {
        // No address could ever answer: report at once instead of leaving the round open forever.
        CompleteMethod done = std::move(completeMethod_);
        if (done) done(ConnectionResult::CannotReachInternet);
        return;
    }
    for (const std::string& url : domains) StartRoutine(TestURL(url, round));
}

engine::Routine ConnectionManager::TestURL(std::string url, uint64_t round) {
    struct Probe {
        bool done = false;
        engine::WebResponse response;
    };
    auto probe = std::make_shared<Probe>();
    engine::WebRequest::Get(url, kProbeTimeoutSeconds, [probe](const engine::WebResponse& response) {
        probe->response = response;
        probe->done = true;
    });
    auto wait = engine::WaitUntil([probe] { return probe->done; });
    // Built outside the co_await: g++ 12 mishandles temporaries with captures inside a co_await operand.
    co_await wait;
    if (round != round_) co_return;

    const engine::WebResponse& r = probe->response;
    if (r.result == engine::WebResult::ConnectionError || r.result == engine::WebResult::ProtocolError) {
        ConnectionFailed(round);
        co_return;
    }
    if (r.error.empty()) {
        // The first answer decides; closing the round makes the other probes' answers moot.
        ++round_;
        CompleteMethod done = std::move(completeMethod_);
        completeMethod_ = nullptr;
        if (done) done(ConnectionResult::Working);
        co_return;
    }
    ConnectionFailed(round);
}

void ConnectionManager::ConnectionFailed(uint64_t round) {
    if (round != round_) return;
    availableServers -= 1;
    if (availableServers <= 0) {
        ++round_;
        CompleteMethod done = std::move(completeMethod_);
        completeMethod_ = nullptr;
        if (done) done(ConnectionResult::CannotReachInternet);
    }
}

}  // namespace ZetToolKit
