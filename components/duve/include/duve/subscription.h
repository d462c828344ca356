#pragma once
// `SubscriberSet`: the registry behind every observer and listener list.
//
// Callbacks are filed under an emitter key and called in registration order.
// A new subscriber stays silent until its activation function runs (the
// application defers activation to its effect queue, so effects queued before
// a registration never reach it). Callbacks may register and unregister
// subscribers of the same set while it is calling them. Dropping the returned
// `Subscription` unregisters the callback; from then on it is never called,
// even later in an emission that is running.
//
// Main thread only; the set's state is guarded by a borrow flag that is never
// held while a callback runs.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "duve/borrow.h"

namespace duve {

// Unregisters its callback when dropped, unless detached.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::move_only_function<void()> unsubscribe) : unsubscribe_(std::move(unsubscribe)) {}
  Subscription(Subscription&&) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      unsubscribe_ = std::move(other.unsubscribe_);
    }
    return *this;
  }
  ~Subscription() { reset(); }

  // The callback stays registered until it answers false or its emitter goes.
  void detach() && { unsubscribe_ = nullptr; }

 private:
  void reset() {
    if (auto unsubscribe = std::exchange(unsubscribe_, nullptr)) unsubscribe();
  }
  std::move_only_function<void()> unsubscribe_;
};

// The key of sets with a single implicit emitter.
struct NoKey {
  friend auto operator<=>(NoKey, NoKey) = default;
};

template <class Key, class Callback>
class SubscriberSet {
 public:
  SubscriberSet() : state_(std::make_shared<State>()) {}

  struct Inserted {
    Subscription subscription;
    std::move_only_function<void()> activate;
  };

  Inserted insert(Key key, Callback callback) {
    auto flags = std::make_shared<Flags>();
    uint64_t id;
    {
      BorrowGuard guard(state_->flag);
      id = state_->next_id++;
      auto& entry = state_->emitters[key];
      if (!entry) entry.emplace();
      entry->emplace(id, Subscriber{flags, std::move(callback)});
    }
    Subscription subscription([state = state_, key, id, flags] { unsubscribe(*state, key, id, *flags); });
    return Inserted{std::move(subscription), [flags] {
                      if (!flags->removed) flags->active = true;
                    }};
  }

  // Hands each active subscriber's callback to `visitor` in registration
  // order; answering false removes the subscriber.
  template <class Visitor>
  void call_subscribers(const Key& key, Visitor&& visitor) {
    Map walked;
    {
      BorrowGuard guard(state_->flag);
      auto it = state_->emitters.find(key);
      if (it == state_->emitters.end() || !it->second) return;
      walked = std::move(*it->second);
      it->second.reset();  // taken: our callbacks are running
    }
    for (auto it = walked.begin(); it != walked.end();) {
      Subscriber& s = it->second;
      if (s.flags->removed) {
        it = walked.erase(it);
        continue;
      }
      if (s.flags->active && !visitor(s.callback)) {
        s.flags->removed = true;
        it = walked.erase(it);
        continue;
      }
      ++it;
    }
    std::vector<Subscriber> dropped;
    {
      BorrowGuard guard(state_->flag);
      auto it = state_->emitters.find(key);
      if (it != state_->emitters.end()) {
        if (it->second) {
          for (auto& [id, s] : *it->second) walked.emplace(id, std::move(s));
        }
        state_->emitters.erase(it);
      }
      // Removals recorded for this emitter while it ran; others wait for theirs.
      for (auto p = state_->pending_removals.lower_bound({key, 0}); p != state_->pending_removals.end() && p->first == key;) {
        if (auto w = walked.find(p->second); w != walked.end()) {
          dropped.push_back(std::move(w->second));
          walked.erase(w);
        }
        p = state_->pending_removals.erase(p);
      }
      for (auto w = walked.begin(); w != walked.end();) {
        if (!w->second.flags->removed) {
          ++w;
          continue;
        }
        dropped.push_back(std::move(w->second));
        w = walked.erase(w);
      }
      if (!walked.empty()) state_->emitters[key].emplace(std::move(walked));
    }
  }

  // Removes the emitter with all its subscribers; the active ones' callbacks
  // are returned in registration order, the inactive ones dropped.
  std::vector<Callback> take_emitter(const Key& key) {
    std::optional<Map> taken;
    {
      BorrowGuard guard(state_->flag);
      auto it = state_->emitters.find(key);
      if (it == state_->emitters.end()) return {};
      taken = std::move(it->second);
      state_->emitters.erase(it);
    }
    std::vector<Callback> callbacks;
    if (taken) {
      for (auto& [id, s] : *taken) {
        s.flags->removed = true;
        if (s.flags->active) callbacks.push_back(std::move(s.callback));
      }
    }
    return callbacks;
  }

  bool has_subscribers(const Key& key) const {
    BorrowGuard guard(state_->flag);
    auto it = state_->emitters.find(key);
    return it != state_->emitters.end();
  }

 private:
  struct Flags {
    bool active = false;
    bool removed = false;
  };
  struct Subscriber {
    std::shared_ptr<Flags> flags;
    Callback callback;
  };
  using Map = std::map<uint64_t, Subscriber>;
  struct State {
    BorrowFlag flag;
    std::map<Key, std::optional<Map>> emitters;  // an empty optional: taken, its callbacks run
    std::set<std::pair<Key, uint64_t>> pending_removals;
    uint64_t next_id = 0;
  };

  static void unsubscribe(State& state, const Key& key, uint64_t id, Flags& flags) {
    flags.removed = true;
    std::optional<Subscriber> dropped;
    {
      BorrowGuard guard(state.flag);
      auto it = state.emitters.find(key);
      if (it == state.emitters.end()) return;
      if (!it->second) {
        state.pending_removals.emplace(key, id);
        return;
      }
      if (auto s = it->second->find(id); s != it->second->end()) {
        dropped.emplace(std::move(s->second));
        it->second->erase(s);
      }
      if (it->second->empty()) state.emitters.erase(it);
    }
  }

  std::shared_ptr<State> state_;
};

}  // namespace duve
