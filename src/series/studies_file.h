// A chart's studies, the drawings a user places on a chart of an asset, stored as opaque records in one file per
// asset: each record framed by byte stuffing, the frames written back to back in blocks of 32 bytes. Any thread may
// read or write a studies file; one process-wide lock keeps reads and writes of all of them apart. The caller owns
// the lists.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "model/market/calc_requests.h"
#include "platform/bytes.h"

namespace velmar {

using TStudyList = std::vector<std::unique_ptr<RecStudy>>;

// The states of the decoder; only the first three are reached.
VELMAR_ENUM(Estados, std::uint8_t, Q0, Q1, Q2, Q3, Q4);

// The decoder of a stream of frames: STX 0x02, the payload with each 0x02, 0x03 and 0x10 preceded by DLE 0x10, and
// ETX 0x03. Bytes outside a frame are ignored. A frame may span calls. One lives for one read.
class TByteStuffer {
 public:
  // The frame of the bytes.
  static void Codifica(TByteSpan bytes, TBytes& result);
  // Appends every frame that the bytes complete to ListaDest, made when missing, as a record numbered by its place
  // there. False at a stuffing error, which leaves the rest of the bytes unread.
  bool Decodifica(TByteSpan bytes, std::optional<TStudyList>& ListaDest);

  Estados EstadoAtual() const { return m_EstadoAtual; }

 private:
  std::int32_t m_nCountBuffer = 0;  // position in the current input
  Estados m_EstadoAtual = Estados::Q0;
  TBytes m_ListaBuffer;  // the payload of the frame being decoded
};

class TPriceDiskRW {
 public:
  static constexpr std::size_t c_nBlockSize = 32;

  // None when the file does not exist; a lone temporary file left by a failed write is taken as the file.
  static std::optional<TStudyList> ReadStudiesFile(const std::string& path);
  // True when the file was written. With no records, the file goes unless bKeepWhenEmpty.
  static bool WriteStudies(const std::string& path, const TStudyList* list, bool bKeepWhenEmpty);
};

}  // namespace velmar
