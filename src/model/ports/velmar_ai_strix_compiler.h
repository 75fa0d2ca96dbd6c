// The Strix compiler as the assistant's code items see it. The start-up sets it before the Info client exists and
// clears it after the client is gone; tests set it too. Adapters are made and used on the thread that builds an item.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmar {

struct TMarkupInfo;

// One code item compiled: its normalised code, and how to show it.
class IVelmarAIStrixAdapter {
 public:
  virtual ~IVelmarAIStrixAdapter() = default;

  virtual const std::string& SessionID() const = 0;
  // The code with its line breaks as CR LF, a break after every line.
  virtual const std::string& Code() const = 0;
  // Compiles the new code.
  virtual void SetCode(const std::string& code) = 0;
  virtual const std::vector<TMarkupInfo>& Markup() const = 0;
  virtual std::uint32_t Color() const = 0;
  virtual std::uint32_t FontColor() const = 0;
  virtual bool ParseSuccess() const = 0;
};

class IVelmarAIStrixCompiler {
 public:
  // A new adapter that has compiled the code; the caller owns it.
  virtual std::unique_ptr<IVelmarAIStrixAdapter> CreateAdapter(const std::string& strSessionID,
                                                               const std::string& strCode) = 0;

 protected:
  ~IVelmarAIStrixCompiler() = default;
};

// Not owned: null until the compiler is there, and cleared before it goes.
inline std::atomic<IVelmarAIStrixCompiler*> g_VelmarAIStrixCompiler = nullptr;

}  // namespace velmar
