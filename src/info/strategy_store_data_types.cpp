/*
 * Gives pending store requests their identity and the store's values their log texts.
 * TPendingRequest compares, hashes and prints itself by visiting its variant with TSameData,
 * THashData or TDataText, each of which has an overload for every data type. Equality and hash
 * have to agree: requests that SameAs calls equal must hash alike, or a hash set would keep both.
 * The enumeration texts come from tables indexed by value, so their order is tied to the
 * declarations in the header.
 */
#include "info/strategy_store_data_types.h"

#include <fmt/format.h>

#include <array>
#include <string_view>

#include "core/build_profile.h"
#include "core/text_utils.h"
#include "model/market/asset_identifier.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

// The text of a value of an enumeration whose texts are listed in order.
template <class Enum, std::size_t N>
std::string TextOf(Enum value, const std::array<std::string_view, N>& texts) {
  // A value beyond the table, or one whose text is empty, comes out as its number. In the state
  // table 3 gives "PendingApproval", while 1 gives "1" and 9 gives "9". Values read from a packet
  // can therefore be logged without a prior range check.
  const auto index = static_cast<std::size_t>(value);
  return index < N && !texts[index].empty() ? std::string(texts[index]) : std::to_string(index);
}

// std::hash promises equal results only within one run of the program, so these hashes are not for
// storing or sending.
std::size_t HashText(std::string_view text) { return std::hash<std::string_view>{}(text); }

// One bit for each flag, so different sets never share a value: bExec with bAlarm gives 1 + 4 = 5.
std::size_t HashCategory(const TStrategyCategory& c) {
  return (c.bExec ? 1U : 0U) | (c.bIndicator ? 2U : 0U) | (c.bAlarm ? 4U : 0U) | (c.bScreening ? 8U : 0U) |
         (c.bColor ? 16U : 0U) | (c.bText ? 32U : 0U);
}

// Uses only part of what SameAs compares. Strategies that differ just in price or description
// collide, and SameAs then tells them apart. nStrategyID must stay out, as SameAs ignores it; so
// the id that ProcessEditOrCreatePlanResult writes into a pending plan leaves its hash unchanged.
std::size_t HashStrategy(const TStrategyInfo& s) {
  std::size_t hash = HashCombine(HashText(s.strStrategyName), static_cast<std::uint64_t>(s.nAuthorID));
  hash = HashCombine(hash, HashText(s.strPlanName));
  hash = HashCombine(hash, static_cast<std::uint64_t>(s.nChatID));
  hash = HashCombine(hash, HashCategory(s.scCategory));
  // Three one-byte values side by side: ptPaid, ctAvailable and stPendingApproval give 65536 + 256
  // + 3 = 65795.
  return HashCombine(hash, (Ord(s.ptPlanType) << 16) | (Ord(s.ctCodeType) << 8) | Ord(s.stState));
}

// Modules, blocked products, media and contract data do not count: two plans that differ only
// there are the same request.
bool SamePlan(const TPlanDescription& a, const TPlanDescription& b) {
  return a.siStrategy.SameAs(b.siStrategy) && a.bDeleted == b.bDeleted && a.bListed == b.bListed &&
         a.bEnabled == b.bEnabled;
}

// The identity of each kind of request data.
struct TSameData {
  bool operator()(std::monostate, std::monostate) const { return true; }
  // The offset counts, so requests for one strategy from different positions are different
  // requests.
  bool operator()(const TMediaFileReq& a, const TMediaFileReq& b) const {
    return a.nStrategyID == b.nStrategyID && a.nReceived == b.nReceived;
  }
  bool operator()(const TPlanDescription& a, const TPlanDescription& b) const { return SamePlan(a, b); }
  bool operator()(const TPlanActionRequest& a, const TPlanActionRequest& b) const {
    return a.nStrategyID == b.nStrategyID && a.paAction == b.paAction;
  }
  // Content, size and nFilePos are left out, so an upload keeps its identity while it advances.
  bool operator()(const TUploadMediaReq& a, const TUploadMediaReq& b) const {
    return a.nStrategyID == b.nStrategyID && a.mtType == b.mtType && a.strFileName == b.strFileName &&
           a.strFilePath == b.strFilePath;
  }
  bool operator()(const TDeleteMediaReq& a, const TDeleteMediaReq& b) const {
    return a.nStrategyID == b.nStrategyID && a.strFileName == b.strFileName;
  }
  bool operator()(const TStrategySearchQuery& a, const TStrategySearchQuery& b) const { return a == b; }
  bool operator()(const TNameCheckRequest& a, const TNameCheckRequest& b) const {
    return a.ntType == b.ntType && a.strName == b.strName;
  }
  bool operator()(const TSignContractReq& a, const TSignContractReq& b) const { return a.nStrategyID == b.nStrategyID; }
  // The text is left out because ProcessContractResult extends it while the request is pending.
  bool operator()(const TContractResultRec& a, const TContractResultRec& b) const {
    return a.nStrategyID == b.nStrategyID;
  }
  bool operator()(const TGalleryMediaReq& a, const TGalleryMediaReq& b) const { return a.nStrategyID == b.nStrategyID; }
  // std::visit needs a callable for all 121 pairs of the 11 alternatives. Pairs of one type prefer
  // their own overload above, and mixed pairs end here. A new data type without an overload would
  // also land here and never equal even itself.
  template <class A, class B>
  bool operator()(const A&, const B&) const {
    return false;
  }
};

// Covers only fields that the identity compares.
struct THashData {
  std::size_t operator()(std::monostate) const { return 0; }
  // nReceived is compared but not hashed, so a change of offset does not move the request to
  // another hash; equal requests still hash alike.
  std::size_t operator()(const TMediaFileReq& d) const { return std::hash<std::int64_t>{}(d.nStrategyID); }
  std::size_t operator()(const TPlanDescription& d) const {
    return HashCombine(HashStrategy(d.siStrategy),
                       (d.bDeleted ? 1U : 0U) | (d.bListed ? 2U : 0U) | (d.bEnabled ? 4U : 0U));
  }
  std::size_t operator()(const TPlanActionRequest& d) const {
    return HashCombine(static_cast<std::uint64_t>(d.nStrategyID), Ord(d.paAction));
  }
  std::size_t operator()(const TUploadMediaReq& d) const {
    return HashCombine(HashCombine(HashText(d.strFileName), static_cast<std::uint64_t>(d.nStrategyID)),
                       HashText(d.strFilePath) ^ Ord(d.mtType));
  }
  std::size_t operator()(const TDeleteMediaReq& d) const {
    return HashCombine(HashText(d.strFileName), static_cast<std::uint64_t>(d.nStrategyID));
  }
  // Takes in every field of the query, in step with its defaulted operator==. A field added there
  // may be missed here at the cost of collisions only.
  std::size_t operator()(const TStrategySearchQuery& d) const {
    std::size_t hash = HashCombine(HashText(d.strKey), HashCategory(d.scCategory));
    // Start and count share 64 bits: 20 and 10 give 20 * 2^32 + 10. The inner cast to 32 bits
    // keeps a negative count from spreading its sign over the start.
    hash = HashCombine(hash, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(d.nStartPos)) << 32) |
                                 static_cast<std::uint32_t>(d.nItemCount));
    // The declared values do not overlap: sort types reach 5 and so stay in bits 24 to 26, below
    // bit 30 for bAscending, and optimization types reach 4, below bit 4 for the code type.
    return HashCombine(hash, (Ord(d.stSortType) << 24) | (Ord(d.ppPaidType) << 16) | (Ord(d.utUserType) << 8) |
                                 (Ord(d.ctCodeType) << 4) | Ord(d.otOptimType) | (d.bAscending ? 1U << 30 : 0U));
  }
  std::size_t operator()(const TNameCheckRequest& d) const { return HashCombine(HashText(d.strName), Ord(d.ntType)); }
  std::size_t operator()(const TSignContractReq& d) const { return std::hash<std::int64_t>{}(d.nStrategyID); }
  std::size_t operator()(const TContractResultRec& d) const { return std::hash<std::int64_t>{}(d.nStrategyID); }
  std::size_t operator()(const TGalleryMediaReq& d) const { return std::hash<std::int64_t>{}(d.nStrategyID); }
};

std::string Quoted(std::string_view text) { return fmt::format("\"{}\"", text); }

// Blocked products appear twice, as codes and as display names.
std::string PlanText(const TPlanDescription& plan) {
  return fmt::format("{} Signed={} ContractID={} Listed={} Enabled={} Modules={} BlockedProductID={} BlockedProduct={}",
                     plan.siStrategy.ToString(), BoolToStr(plan.bSignedContract), plan.nContractID,
                     BoolToStr(plan.bListed), BoolToStr(plan.bEnabled), IntArrayToStr(plan.arModules, ";"),
                     IntArrayToStr(plan.arBlockedProduct, ";"), ProductEditionsToStr(plan.arBlockedProduct));
}

// The data text of each kind of request; none for a strategy list.
struct TDataText {
  // Never reached from TPendingRequest::ToString, which skips empty data, but std::visit does not
  // compile without it.
  std::string operator()(std::monostate) const { return {}; }
  std::string operator()(const TMediaFileReq& d) const {
    return fmt::format("StrategyID={} StartPos={}", d.nStrategyID, d.nReceived);
  }
  std::string operator()(const TPlanDescription& d) const { return PlanText(d); }
  std::string operator()(const TPlanActionRequest& d) const {
    return fmt::format("StrategyID={} Action={}", d.nStrategyID, PlanActionToStr(d.paAction));
  }
  // Logs the number of bytes held in arFile, not the content.
  std::string operator()(const TUploadMediaReq& d) const {
    return fmt::format("StrategyID={} MediaType={} FileName={} FileLength={}", d.nStrategyID, MediaTypeToStr(d.mtType),
                       Quoted(d.strFileName), d.arFile.size());
  }
  std::string operator()(const TDeleteMediaReq& d) const {
    return fmt::format("StrategyID={} File={}", d.nStrategyID, Quoted(d.strFileName));
  }
  // Range is start and count, not start and end: 20/10 means ten entries from position 20.
  std::string operator()(const TStrategySearchQuery& d) const {
    return fmt::format("Key={} Category={} Range={}/{} Sort={} Ascending={} Paid={}", Quoted(d.strKey),
                       d.scCategory.ToShortString(), d.nStartPos, d.nItemCount, SortTypeToStr(d.stSortType),
                       BoolToStr(d.bAscending), PaidTypeToStr(Ord(d.ppPaidType)));
  }
  std::string operator()(const TNameCheckRequest& d) const {
    return fmt::format("Type={} Name={}", NameTypeToStr(d.ntType), Quoted(d.strName));
  }
  std::string operator()(const TSignContractReq& d) const {
    return fmt::format("StrategyID={} Signed={}", d.nStrategyID, BoolToStr(d.bSigned));
  }
  // Gives the strategy id alone, which keeps the contract's text out of the log.
  std::string operator()(const TContractResultRec& d) const { return d.ToString(); }
  std::string operator()(const TGalleryMediaReq& d) const { return fmt::format("StrategyID={}", d.nStrategyID); }
};

}  // namespace

std::string ErrorTypeToStr(TErrorType value) {
  return TextOf(value, std::array<std::string_view, 3>{"etUnknown", "etError1", "etError2"});
}
std::string PlanTypeToStr(TPlanType value) { return TextOf(value, std::array<std::string_view, 2>{"Free", "Paid"}); }
// Takes a plain byte because the header declares it before TStrategySearchQuery is complete, when
// its nested TPaidType cannot be named yet.
std::string PaidTypeToStr(std::uint8_t value) {
  return TextOf(value, std::array<std::string_view, 3>{"All", "Free", "Paid"});
}
std::string PlanActionToStr(TPlanAction value) {
  return TextOf(value,
                std::array<std::string_view, 6>{"Delete", "List", "Unlist", "Enable", "Disable", "SignContract"});
}
// The two empty texts hold the places of the unused values 1 and 2; without them, 3 to 5 would get
// the wrong text or none.
std::string StateTypeToStr(TStateType value) {
  return TextOf(
      value, std::array<std::string_view, 6>{"Available", "", "", "PendingApproval", "AwaitingSignature", "Rejected"});
}
std::string EditionStateToStr(TEditionState value) {
  return TextOf(value, std::array<std::string_view, 3>{"NoEdition", "EditPending", "EditRejected"});
}
std::string SortTypeToStr(TSortType value) {
  return TextOf(value, std::array<std::string_view, 6>{"Name", "Stars", "BuyCount", "PriceMonthly", "PriceSemiAnnual",
                                                       "PriceAnnual"});
}
std::string CodeTypeToStr(TCodeType value) {
  return TextOf(value, std::array<std::string_view, 2>{"Hidden", "Available"});
}
std::string OptimizationTypeToStr(TOptimizationType value) {
  return TextOf(value, std::array<std::string_view, 5>{"NotOpt", "Opt", "Opt10", "Opt50", "Opt100"});
}
std::string NameTypeToStr(TNameType value) {
  return TextOf(value, std::array<std::string_view, 3>{"Strategy", "Plan", "VideoURL"});
}
std::string MediaTypeToStr(TMediaType value) {
  return TextOf(value, std::array<std::string_view, 4>{"Strategy", "CoverImage", "BannerImage", "GalleryImage"});
}
std::string StoreRequestToStr(TStrategyStoreRequest value) {
  return TextOf(value, std::array<std::string_view, 11>{"StrategyList", "MediaFile", "EditOrCreatePlan", "PlanAction",
                                                        "UploadMedia", "DeleteMedia", "SearchStrategy", "NameCheck",
                                                        "SignContract", "RequestContract", "RequestGalleryMedia"});
}

std::string ProductEditionsToStr(const std::vector<std::int32_t>& editions) {
  std::vector<std::string> names;
  for (const std::int32_t edition : editions) names.push_back(ProductEditionToStr(edition));
  return Join(names, ";");
}

std::string TContractResultRec::ToString() const { return fmt::format("StrategyID={}", nStrategyID); }

std::string TStrategyGalleryMedia::ToString() const {
  return fmt::format("[Name={} | Url={}]", Quoted(strFileName), Quoted(strUrl));
}

// A category with bExec and bColor gives "EC", one without flags an empty text.
std::string TStrategyCategory::ToShortString() const {
  std::string letters;
  for (const auto& [flag, letter] : {std::pair{bExec, 'E'}, std::pair{bIndicator, 'I'}, std::pair{bAlarm, 'A'},
                                     std::pair{bScreening, 'S'}, std::pair{bColor, 'C'}, std::pair{bText, 'T'}}) {
    if (flag) letters += letter;
  }
  return letters;
}

// Of the ids, nAuthorID and nChatID do count; nStrategyID and nPlanID do not. Prices are compared
// exactly, so a NaN price makes a strategy differ even from itself. Whatever HashStrategy uses has
// to be compared here too.
bool TStrategyInfo::SameAs(const TStrategyInfo& o) const {
  return nAuthorID == o.nAuthorID && strStrategyName == o.strStrategyName && strPlanName == o.strPlanName &&
         strDescriptionShort == o.strDescriptionShort && strDescriptionLong == o.strDescriptionLong &&
         nChatID == o.nChatID && scCategory == o.scCategory && ptPlanType == o.ptPlanType &&
         ctCodeType == o.ctCodeType && strVideoURL == o.strVideoURL && stState == o.stState &&
         dPriceMonthly == o.dPriceMonthly && dPriceSemiAnnual == o.dPriceSemiAnnual && dPriceAnnual == o.dPriceAnnual &&
         otOptimized == o.otOptimized;
}

std::string TStrategyInfo::ToString() const {
  return fmt::format(
      "PlanName={} StrategyName={} StrategyID={} PlanID={} Plan={} Code={} Category={} State={} RejectMsg={} Mensal={} "
      "Semestral={} Anual={} ChatID={} EditionState={} CoverURL={} Optimized={}",
      Quoted(strPlanName), Quoted(strStrategyName), nStrategyID, nPlanID, PlanTypeToStr(ptPlanType),
      CodeTypeToStr(ctCodeType), scCategory.ToShortString(), StateTypeToStr(stState), strRejectMessage,
      FloatToStr(dPriceMonthly), FloatToStr(dPriceSemiAnnual), FloatToStr(dPriceAnnual), nChatID,
      EditionStateToStr(esEditionState), strCoverURL, OptimizationTypeToStr(otOptimized));
}

// Sending state and status are ignored, so a request already sent equals a new one with the same
// data.
bool TPendingRequest::SameAs(const TPendingRequest& other) const {
  return ssrType == other.ssrType && std::visit(TSameData{}, pData, other.pData);
}

// The type is mixed in because signing, contract and gallery requests for one strategy have the
// same data hash. While a request sits in a hash set, no field used here may change.
std::size_t TPendingRequest::GetHashCode() const { return HashCombine(Ord(ssrType), std::visit(THashData{}, pData)); }

std::string TPendingRequest::ToString() const {
  std::string text = "[" + StoreRequestToStr(ssrType) + "]";
  // Without data the text runs straight from the type to the request id, with no empty part
  // between the bars.
  if (!std::holds_alternative<std::monostate>(pData)) text += " | " + std::visit(TDataText{}, pData);
  return text + fmt::format(" | RequestID={} Sent={}", nRequestID, BoolToStr(bSent));
}

}  // namespace velmar
