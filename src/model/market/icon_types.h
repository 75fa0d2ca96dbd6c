// How asset icons are classified and identified, and the records that carry them from the server to the icon manager.
// Plain values, used on every thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/enum_names.h"
#include "platform/bytes.h"
#include "platform/date_time.h"

namespace velmar {

class TBrivantoImageList;
class TPicture;
class TSVGDocument;

VELMAR_ENUM(TIconType, std::uint8_t, itUnknown, itCompany, itCurrency, itCrypto, itExchange);
VELMAR_ENUM(TIconFormat, std::uint8_t, ifUnknown, ifSVG, ifPNG, ifJPEG);
// Wire values: the last two are not in size order.
VELMAR_ENUM(TIconDimension, std::uint8_t, idUnknown, id16x16, id24x24, id32x32, id64x64, id128x128, id54x54, id20x20);
VELMAR_ENUM(TIconTheme, std::uint8_t, ithUnknown, ithBlack, ithWhite, ithColor);
// An overlay drawn on an asset's icon.
VELMAR_ENUM(TIconDecoration, std::uint8_t, idNormal, idDelay, idAuction, idInvalid, idPair);

// Each gives "Unknown" for a value without a name.
std::string IconTypeToString(TIconType type);
std::string IconFormatToString(TIconFormat format);
std::string IconDimensionToString(TIconDimension dimension);
std::string IconThemeToString(TIconTheme theme);
std::string IconDecorationToString(TIconDecoration decoration);

// The icons that share these five values live in one image list.
struct TImageListIdentifier {
  TIconType IconType{};
  TIconDimension IconDimension{};
  TIconTheme IconTheme{};
  TIconFormat IconFormat{};
  TIconDecoration IconDecoration{};

  bool operator==(const TImageListIdentifier&) const = default;
};
static_assert(sizeof(TImageListIdentifier) == 5);

struct TIconIdentifier {
  std::string strIcon;
  TIconType IconType{};
  TIconFormat IconFormat{};
  TIconDimension IconDimension{};
  TIconTheme IconTheme{};
  TIconDecoration IconDecoration{};
  std::string strResource;  // an embedded picture that may stand in for the server's file; no part of the identity

  static TIconIdentifier Create(std::string a_strIcon, TIconType a_IconType, TIconDimension a_IconDimension,
                                TIconTheme a_IconTheme, TIconFormat a_IconFormat);
  static TIconIdentifier CreateExchange(std::uint8_t a_nValue);

  TIconIdentifier WithDecoration(TIconDecoration a_Decoration) const;
  TImageListIdentifier ImageListID() const { return {IconType, IconDimension, IconTheme, IconFormat, IconDecoration}; }
  // "ABC | Company | 32x32 | SVG | Normal"
  std::string ToString() const;

  bool operator==(const TIconIdentifier& other) const {
    return ImageListID() == other.ImageListID() && strIcon == other.strIcon;
  }
};

// What is known of one icon file on the server.
struct TServerIconFileData {
  std::string strName;
  std::string strFileName;
  std::string strTempFileName;
  std::uint32_t nChecksum = 0;  // the wrapping sum of the file's bytes
  std::int32_t nFileSize = 0;
  std::int32_t nFileStart = 0;  // the offset of the next piece to download
  std::int32_t nReqTries = 0;   // downloads repeated after a checksum mismatch
  TIconType nType{};
  TIconFormat nFormat{};
  TIconDimension nDimensions{};
  TIconTheme nTheme{};
  bool bRequested = false;  // asked for and not yet answered
  bool bCompleted = false;  // the local copy is known to match the server's
  TDateTime dtLastUpdate = 0;
  std::string strResource;
  bool bTestLocal = false;  // the embedded picture is to be compared with the server's checksum

  // "ABC - Company - SVG - 32x32 - Colored - abc.svg - 1834 | 98112"
  std::string ToString() const;
};

// One received piece of an icon file.
struct TServerIconProcessData {
  TServerIconFileData ServerIconFD;
  TBytes arrByteBuffer;
  std::int32_t nIndex = 0;  // where the file's bytes begin in arrByteBuffer
  std::int32_t nFileContentSize = 0;
  bool bLastPacket = false;
};

// A loaded icon on its way to the icon manager. Either picture may be absent.
struct TNotifyIcon {
  TIconIdentifier IconID;
  std::shared_ptr<TPicture> Icon;
  std::string strFrom;
  bool bDefault = false;  // a placeholder, not the asset's own icon
  std::shared_ptr<TSVGDocument> SVG;
};

// One image of one image list; the lists live as long as the process.
struct TImageDescription {
  std::int32_t ImageIndex = -1;
  TBrivantoImageList* ImageList = nullptr;

  static TImageDescription Create(std::int32_t a_ImageIndex, TBrivantoImageList* a_ImageList) {
    return {a_ImageIndex, a_ImageList};
  }
};

// Told on the connector thread that an icon has a new picture, which may be absent.
class IIconNotifiable {
 public:
  virtual void UpdateIconChange(const TIconIdentifier& a_IconID, const std::shared_ptr<TPicture>& a_Icon,
                                const TImageDescription& a_IconDesc) = 0;

 protected:
  ~IIconNotifiable() = default;
};

}  // namespace velmar

template <>
struct std::hash<velmar::TImageListIdentifier> {
  std::size_t operator()(const velmar::TImageListIdentifier& id) const noexcept;
};

template <>
struct std::hash<velmar::TIconIdentifier> {
  std::size_t operator()(const velmar::TIconIdentifier& id) const noexcept;
};
