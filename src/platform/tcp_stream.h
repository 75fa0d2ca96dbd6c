// A non-blocking TCP descriptor with its unsent output. Owned and used by one TSocket.
#pragma once

#include <cstdint>
#include <string>

#include "platform/bytes.h"
#include "platform/socket_types.h"

namespace velmar {

class TTcpStream {
 public:
  struct TOptions {
    bool bNoDelay = false;
    bool bKeepAlive = false;
  };

  // Starts connecting to a numeric address. The outcome is known once the descriptor is writable, or Error is set.
  TTcpStream(const std::string& address, std::uint16_t port, TOptions options);
  TTcpStream(const TTcpStream&) = delete;
  TTcpStream& operator=(const TTcpStream&) = delete;
  ~TTcpStream();

  int Descriptor() const { return m_nDescriptor; }
  void FinishConnect();

  // The first failure of any operation.
  TSocketError Error() const { return m_nError; }
  // Nothing more will arrive.
  bool AtEnd() const { return m_bAtEnd; }

  // 0 when nothing is waiting.
  std::size_t Read(std::span<std::uint8_t> buffer);

  // Append to it, then Flush, which sends what the system will take and returns that count.
  TBytes& Output() { return m_Output; }
  std::size_t Flush();
  bool HasOutput() const { return m_nSent < m_Output.size(); }

  // Whether the peer has acknowledged all that was flushed.
  bool AllAcknowledged() const;
  void EndOutput();

 private:
  void Fail(int systemError);

  int m_nDescriptor = -1;
  TBytes m_Output;
  std::size_t m_nSent = 0;  // of m_Output
  TSocketError m_nError = 0;
  bool m_bAtEnd = false;
};

}  // namespace velmar
