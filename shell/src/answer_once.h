// A callback that is answered exactly once: the first call goes through, later calls do nothing,
// and when every copy is gone without a call, the fallback answer (if one was given) is sent.
// Copies share one state. Not thread-safe: call and drop it on one thread (the main thread).
#pragma once

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace quorvel {

template <typename... Args>
class AnswerOnce {
 public:
  using Callback = std::function<void(Args...)>;

  // Without a fallback: dropping it unanswered answers nothing.
  explicit AnswerOnce(Callback callback) : state_(std::make_shared<State>(std::move(callback), std::nullopt)) {}
  // With a fallback: dropping it unanswered sends `fallback`.
  AnswerOnce(Callback callback, std::tuple<Args...> fallback)
      : state_(std::make_shared<State>(std::move(callback), std::move(fallback))) {}

  void operator()(Args... args) const { state_->answer(std::move(args)...); }
  bool answered() const noexcept { return !state_->callback; }

 private:
  struct State {
    Callback callback;
    std::optional<std::tuple<Args...>> fallback;

    State(Callback c, std::optional<std::tuple<Args...>> f) : callback(std::move(c)), fallback(std::move(f)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void answer(Args... args) {
      if (!callback) return;
      Callback once = std::move(callback);
      callback = nullptr;
      once(std::move(args)...);
    }

    ~State() {
      if (!callback || !fallback) return;
      try {
        std::apply([this](Args&... args) { answer(std::move(args)...); }, *fallback);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvel: answering a dropped request failed: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "quorvel: answering a dropped request failed\n");
      }
    }
  };
  std::shared_ptr<State> state_;
};

}  // namespace quorvel
