// What threads post to each other: a number and a typed payload that the message owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "platform/memory_pool.h"

namespace velmar {

// One of the WM_ numbers of core/messages.h.
using TMessageID = std::int32_t;

// Never reused within a process; 0 is no thread.
using TThreadID = std::uint32_t;

// The address of a TMessageWindow. Never reused, so a stale one is safe to post to.
enum class TWindowHandle : std::uint32_t {};
inline constexpr TWindowHandle NoWindow{};
constexpr std::uint32_t format_as(TWindowHandle handle) { return static_cast<std::uint32_t>(handle); }

// Where a message goes: a window or a thread. Either converts to it.
class TReceiver {
 public:
  constexpr TReceiver() = default;
  constexpr TReceiver(TWindowHandle window) : m_Window(window), m_bWindow(true) {}
  constexpr TReceiver(TThreadID thread) : m_nThreadID(thread) {}

  constexpr TWindowHandle Window() const { return m_Window; }
  constexpr TThreadID ThreadID() const { return m_nThreadID; }
  constexpr bool IsWindow() const { return m_bWindow; }
  constexpr bool IsNone() const { return m_Window == NoWindow && m_nThreadID == 0; }
  constexpr bool operator==(const TReceiver&) const = default;

 private:
  TWindowHandle m_Window = NoWindow;
  TThreadID m_nThreadID = 0;
  bool m_bWindow = false;
};

struct TLoopCallback;

// The payload is any movable values, and is read back by exactly the same types:
//
//   TMessage(WM_X, std::move(order))     message.Get<TOrderRec>()
//   TMessage(WM_Y, nBrokerID, state)     auto [nBrokerID, state] = message.Take<int, TBrokerState>();
class TMessage {
 public:
  TMessage() = default;

  template <class... Values>
  explicit TMessage(TMessageID id, Values&&... values) : m_nID(id) {
    static_assert(!(std::is_same_v<std::decay_t<Values>, const char*> || ...), "Post a std::string");
    if constexpr (sizeof...(Values) > 0) {
      m_Payload = std::make_unique<TBox<TStored<std::decay_t<Values>...>>>(std::forward<Values>(values)...);
    }
  }

  // The payload is what `make()` returns, made where the message keeps it rather than moved there: a large record
  // that the sender still fills is filled through Get.
  template <class Make>
  static TMessage Made(TMessageID id, Make&& make) {
    TMessage message;
    message.m_nID = id;
    message.m_Payload = std::make_unique<TBox<std::invoke_result_t<Make&>>>(TMadeBy{}, make);
    return message;
  }

  TMessageID ID() const { return m_nID; }
  // GetNanoTickCount when it entered the queue.
  std::int64_t PostTime() const { return m_nPostTime; }
  // False for what TMessageLoop::Dispatch delivers: window messages, timer ticks, socket events and tasks.
  bool IsThreadMessage() const { return m_Callback == nullptr; }

  bool HasPayload() const { return m_Payload != nullptr; }

  // Null when the message carries nothing or something else.
  template <class... Values>
  auto* Find() {
    using TWanted = TStored<Values...>;
    return m_Payload && m_Payload->Type() == typeid(TWanted) ? &static_cast<TBox<TWanted>&>(*m_Payload).Value : nullptr;
  }

  // Throws when the message carries nothing or something else. The reference lives as long as the message.
  template <class... Values>
  auto& Get() {
    auto* value = Find<Values...>();
    if (!value) ThrowWrongPayload(typeid(TStored<Values...>));
    return *value;
  }

  // Like Get, but moves the payload out.
  template <class... Values>
  auto Take() {
    auto value = std::move(Get<Values...>());
    m_Payload.reset();
    return value;
  }

 private:
  friend class TMessageLoop;

  template <class... Values>
  using TStored =
      std::conditional_t<sizeof...(Values) == 1, std::tuple_element_t<0, std::tuple<Values...>>, std::tuple<Values...>>;

  struct TPayload {
    virtual ~TPayload() = default;
    virtual const std::type_info& Type() const = 0;
  };

  // The sender makes a payload and the receiver destroys it, on another thread, where the allocator took its slow path
  // for each one that the sender made: a box of up to c_nPooledBox bytes comes from the pool of its size instead.
  struct TMadeBy {};

  template <class T>
  struct TBox final : TPayload {
    template <class... Values>
    explicit TBox(Values&&... values) : Value(std::forward<Values>(values)...) {}
    template <class Make>
    TBox(TMadeBy, Make& make) : Value(make()) {}
    const std::type_info& Type() const override { return typeid(T); }

    static void* operator new(std::size_t size) {
      if constexpr (Pooled()) return Pool().Take();
      return ::operator new(size, std::align_val_t(alignof(TBox)));
    }
    static void operator delete(void* box) noexcept {
      if constexpr (Pooled()) return Pool().Give(box);
      ::operator delete(box, std::align_val_t(alignof(TBox)));
    }

    T Value;

   private:
    // The pools' blocks come from the allocator, aligned for any ordinary type, and their pieces are cut in multiples
    // of that alignment.
    static constexpr bool Pooled() {
      return sizeof(TBox) <= c_nPooledBox && alignof(TBox) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    }
    static TMemoryPool& Pool() {
      constexpr std::size_t step = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
      static TMemoryPool& pool = NodePoolOf((sizeof(TBox) + step - 1) / step * step);
      return pool;
    }
  };

  static constexpr std::size_t c_nPooledBox = 1024;

  [[noreturn]] void ThrowWrongPayload(const std::type_info& wanted) const;

  TMessageID m_nID = 0;
  std::uint32_t m_nGeneration = 0;
  std::int64_t m_nPostTime = 0;
  std::unique_ptr<TPayload> m_Payload;
  std::shared_ptr<TLoopCallback> m_Callback;
};

}  // namespace velmar
