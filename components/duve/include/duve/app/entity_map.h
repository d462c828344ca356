#pragma once
// Entities and their handles.
//
// Every piece of state the framework manages (a model, a view's state) is an
// entity: a value stored in the application's `EntityMap` under an
// `EntityId`, reached through counted handles. `Entity<T>` counts as one
// reference; `WeakEntity<T>` does not and must be upgraded. When the last
// strong handle is dropped the id goes on a dropped list and the value is
// destroyed at the next effect flush, after its release listeners ran.
//
// Handles may be copied, upgraded and dropped on any thread (only the
// reference-count table is shared, under a read-write lock); values are
// touched only on the main thread, through the application:
//
//   Entity<Counter> counter = app.new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
//   app.update_entity(counter, [](Counter& c, Context<Counter>& cx) { ++c.n; cx.notify(); });
//   WeakEntity<Counter> weak = counter.downgrade();

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "duve/borrow.h"
#include "duve/counted_slots.h"
#include "duve/entity_id.h"
#include "duve/type_id.h"
#include "util/fatal.h"

namespace duve {

// The reference counts of every entity, shared by the entity map (strongly)
// and every handle (weakly).
class RefCounts {
 public:
  EntityId reserve();
  void increment(EntityId id);  // a clone
  void decrement(EntityId id);  // a drop
  bool try_increment(EntityId id);  // an upgrade
  // Removes the slots of the entities whose count reached zero; in the order that happened.
  std::vector<EntityId> take_dropped();
  size_t live_count();

 private:
  struct NoExtra {};
  CountedSlots<EntityId, NoExtra> slots_;
  std::mutex dropped_mutex_;
  std::vector<EntityId> dropped_;
};

class AnyWeakEntity;

class AnyEntity {
 public:
  AnyEntity(EntityId id, std::weak_ptr<RefCounts> counts, TypeId type)
      : id_(id), counts_(std::move(counts)), type_(type) {}  // adopts one reference
  AnyEntity(const AnyEntity& other);
  AnyEntity(AnyEntity&& other) noexcept
      : id_(std::exchange(other.id_, EntityId{})), counts_(std::move(other.counts_)), type_(other.type_) {}
  AnyEntity& operator=(AnyEntity other) noexcept {
    std::swap(id_, other.id_);
    std::swap(counts_, other.counts_);
    std::swap(type_, other.type_);
    return *this;
  }
  ~AnyEntity();

  EntityId entity_id() const { return id_; }
  TypeId entity_type() const { return type_; }
  AnyWeakEntity downgrade() const;
  friend bool operator==(const AnyEntity& a, const AnyEntity& b) { return a.id_ == b.id_; }

 private:
  EntityId id_;
  std::weak_ptr<RefCounts> counts_;
  TypeId type_;
};

class AnyWeakEntity {
 public:
  AnyWeakEntity(EntityId id, std::weak_ptr<RefCounts> counts, TypeId type)
      : id_(id), counts_(std::move(counts)), type_(type) {}

  EntityId entity_id() const { return id_; }
  TypeId entity_type() const { return type_; }
  std::optional<AnyEntity> upgrade() const;
  friend bool operator==(const AnyWeakEntity& a, const AnyWeakEntity& b) { return a.id_ == b.id_; }

 private:
  EntityId id_;
  std::weak_ptr<RefCounts> counts_;
  TypeId type_;
};

template <class T>
class WeakEntity;

template <class T>
class Entity : public AnyEntity {
 public:
  // Asserts the type: only the entity map and upgrades make these.
  explicit Entity(AnyEntity any) : AnyEntity(std::move(any)) {}
  WeakEntity<T> downgrade() const { return WeakEntity<T>(AnyEntity::downgrade()); }
};

template <class T>
class WeakEntity : public AnyWeakEntity {
 public:
  explicit WeakEntity(AnyWeakEntity any) : AnyWeakEntity(std::move(any)) {}
  std::optional<Entity<T>> upgrade() const {
    if (auto any = AnyWeakEntity::upgrade()) return Entity<T>(std::move(*any));
    return std::nullopt;
  }
};

// A type-erased owned value (entity values, events, globals).
struct AnyValue {
  explicit AnyValue(TypeId t) : type(t) {}
  virtual ~AnyValue() = default;
  TypeId type;
};

template <class T>
struct Boxed final : AnyValue {
  template <class... A>
  explicit Boxed(A&&... args) : AnyValue(TypeId::of<T>()), value(std::forward<A>(args)...) {}
  T value;
};

[[noreturn]] void double_lease_panic(std::string_view operation, const std::string& type);

// A value taken out of the map for the length of one update.
template <class T>
class Lease {
 public:
  Lease(Entity<T> handle, std::unique_ptr<Boxed<T>> value) : handle_(std::move(handle)), value_(std::move(value)) {}
  Lease(Lease&&) noexcept = default;
  ~Lease() {
    if (value_) util::fatal("leases must be ended with EntityMap::end_lease");
  }
  T& value() { return value_->value; }
  const Entity<T>& handle() const { return handle_; }

 private:
  friend class EntityMap;
  Entity<T> handle_;
  std::unique_ptr<Boxed<T>> value_;
};

class EntityMap {
 public:
  EntityMap();
  ~EntityMap();

  template <class T>
  Entity<T> reserve() {
    return Entity<T>(AnyEntity(counts_->reserve(), counts_, TypeId::of<T>()));
  }

  template <class T>
  Entity<T> insert(Entity<T> reserved, T value) {
    mark_accessed(reserved.entity_id());
    put(reserved.entity_id(), std::make_unique<Boxed<T>>(std::move(value)));
    return reserved;
  }

  template <class T>
  Lease<T> lease(const Entity<T>& handle) {
    mark_accessed(handle.entity_id());
    auto value = take(handle.entity_id());
    if (!value) double_lease_panic("update", type_name<T>());
    if (value->type != TypeId::of<T>()) util::fatal("entity leased with the wrong type");
    return Lease<T>(handle, std::unique_ptr<Boxed<T>>(static_cast<Boxed<T>*>(value.release())));
  }

  template <class T>
  void end_lease(Lease<T> lease) {
    put(lease.handle_.entity_id(), std::move(lease.value_));
  }

  template <class T>
  const T& read(const Entity<T>& handle) {
    mark_accessed(handle.entity_id());
    AnyValue* value = find(handle.entity_id());
    if (!value) double_lease_panic("read", type_name<T>());
    return static_cast<Boxed<T>*>(value)->value;
  }

  bool contains(EntityId id);
  void extend_accessed(const std::unordered_set<EntityId>& ids);
  // The ids read, leased or inserted since the set was last taken.
  std::unordered_set<EntityId> take_accessed();
  std::unordered_set<EntityId> copy_accessed();

  struct Dropped {
    EntityId id;
    std::unique_ptr<AnyValue> value;
  };
  std::vector<Dropped> take_dropped();

  const std::shared_ptr<RefCounts>& counts() const { return counts_; }

 private:
  struct Slot {
    uint32_t version = 0;
    std::unique_ptr<AnyValue> value;
  };
  void mark_accessed(EntityId id);
  void put(EntityId id, std::unique_ptr<AnyValue> value);
  std::unique_ptr<AnyValue> take(EntityId id);
  AnyValue* find(EntityId id);

  std::shared_ptr<RefCounts> counts_;
  std::vector<Slot> slots_;
  BorrowFlag accessed_flag_;
  std::unordered_set<EntityId> accessed_;
};

}  // namespace duve

template <>
struct fmt::formatter<duve::AnyEntity> : fmt::formatter<std::string_view> {
  auto format(const duve::AnyEntity& e, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "AnyEntity {{ entity_id: {} }}", e.entity_id());
  }
};
