// The records of the strategy store: what its requests carry, what its answers hold and what reaches the front end.
// Plain values with their log texts and their identity, which decides when two store requests are the same request.
// A posted record belongs to its receiver.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "core/enum_names.h"
#include "platform/bytes.h"
#include "platform/date_time.h"

namespace velmar {

VELMAR_ENUM(TMediaType, std::uint8_t, mtStrategy, mtCoverImage, mtBannerImage, mtGalleryImage);
VELMAR_ENUM(TRequestResult, std::uint8_t, rrSuccess, rrError);
VELMAR_ENUM(TErrorType, std::uint8_t, etUnknown, etError1, etError2);
VELMAR_ENUM(TPlanType, std::uint8_t, ptFree, ptPaid);
VELMAR_ENUM(TPlanAction, std::uint8_t, paDelete, paList, paUnlist, paEnable, paDisable, paSignContract);
VELMAR_ENUM(TStateType, std::uint8_t, stAvailable, stNotUsed1, stNotUsed2, stPendingApproval, stAwaitingSignature,
            stRejected);
VELMAR_ENUM(TEditionState, std::uint8_t, esNoEdition, esEditPending, esEditRejected);
VELMAR_ENUM(TSortType, std::uint8_t, stName, stStars, stBuyCount, stPriceMonthly, stPriceSemiAnnual, stPriceAnnual);
VELMAR_ENUM(TCodeType, std::uint8_t, ctHidden, ctAvailable);
VELMAR_ENUM(TOptimizationType, std::uint8_t, otNotOptimized, otOptimized, otOptimized10k, otOptimized50k,
            otOptimized100k);
VELMAR_ENUM(TNameType, std::uint8_t, ntStrategy, ntPlan, ntVideoURL);
VELMAR_ENUM(TStrategyStoreRequest, std::uint8_t, ssrStrategyList, ssrMediaFile, ssrEditOrCreatePlan, ssrPlanAction,
            ssrUploadMedia, ssrDeleteMedia, ssrSearchStrategy, ssrNameCheck, ssrSignContract, ssrRequestContract,
            ssrRequestGalleryMedia);
VELMAR_ENUM(TRequestStatus, std::uint8_t, rsPending, rsSending, rsCompleted);

// The log texts; a value without one is written as its number.
std::string ErrorTypeToStr(TErrorType value);
std::string PlanTypeToStr(TPlanType value);
struct TStrategySearchQuery;
// Of TStrategySearchQuery::TPaidType.
std::string PaidTypeToStr(std::uint8_t value);
std::string PlanActionToStr(TPlanAction value);
std::string StateTypeToStr(TStateType value);
std::string EditionStateToStr(TEditionState value);
std::string SortTypeToStr(TSortType value);
std::string CodeTypeToStr(TCodeType value);
std::string OptimizationTypeToStr(TOptimizationType value);
std::string NameTypeToStr(TNameType value);
std::string MediaTypeToStr(TMediaType value);
std::string StoreRequestToStr(TStrategyStoreRequest value);
// The display names of the product editions, joined with ";".
std::string ProductEditionsToStr(const std::vector<std::int32_t>& editions);

struct TMessageResultRec {
  std::int64_t nRequestID = 0;
  TRequestResult rrRequestResult{};
  std::string strMessage;
  TErrorType etError{};
};

struct TEditCreateResultRec {
  std::int64_t nRequestID = 0;
  std::int64_t nStrategyID = 0;
  std::string strMessage;
  TErrorType etError{};
  bool bSuccess = false;
};

struct TContractResultRec {
  std::int64_t nStrategyID = 0;
  std::string strContract;

  std::string ToString() const;
};

struct TStrategyGalleryMedia {
  std::string strFileName;
  std::string strUrl;

  std::string ToString() const;
};

// What a strategy offers.
struct TStrategyCategory {
  bool bExec = false;
  bool bIndicator = false;
  bool bAlarm = false;
  bool bScreening = false;
  bool bColor = false;
  bool bText = false;

  bool operator==(const TStrategyCategory&) const = default;
  // The letters of the set flags, in the order E I A S C T.
  std::string ToShortString() const;
};

// An entry of the purchased-strategy list.
struct TMetaStrategy {
  std::int64_t nStrategyID = 0;
  std::int64_t nPlanID = 0;
  bool bDeleted = false;
  std::string strStrategyName;
  std::string strPlanName;
  std::string strFileName;
  std::uint32_t nFileChecksum = 0;
  std::int64_t nChatID = 0;
  TCodeType ctCodeType{};
  std::string strDescriptionShort;
  TPlanType ptPlanType{};
  std::uint8_t nStars = 0;
  std::int32_t nReviews = 0;
  std::string strStrategyWarning;
  bool bListed = false;
  bool bEnabled = false;
  std::vector<std::int32_t> arModules;
  std::vector<std::int32_t> arBlockedProduct;
  bool bLoadedStrategy = false;
  bool bValidatedChecksum = false;
  bool bPendingUpdate = false;
};

struct TMediaDownloadRec {
  std::int64_t nRequestID = 0;
  std::int64_t nStrategyID = 0;
  TMediaType mtMediaType{};
  std::string strFileName;  // the saved file's whole path
};

struct TStrategySearchQuery {
  // Which plans, and which authors, a search takes in.
  enum class TPaidType : std::uint8_t { ppAll, ppFree, ppPaid };
  enum class TUserType : std::uint8_t { utAll, utVerified };

  std::string strKey;
  TStrategyCategory scCategory;
  std::int32_t nStartPos = 0;
  std::int32_t nItemCount = 0;
  TSortType stSortType{};
  bool bAscending = false;
  TPaidType ppPaidType{};
  TUserType utUserType{};
  TCodeType ctCodeType{};
  TOptimizationType otOptimType{};

  bool operator==(const TStrategySearchQuery&) const = default;
};

struct TDeleteMediaReq {
  std::int64_t nStrategyID = 0;
  std::string strFileName;
};

struct TUploadMediaReq {
  std::int64_t nStrategyID = 0;
  std::string strStrategyName;
  TMediaType mtType{};
  std::string strFileName;  // the name the server is given
  std::string strFilePath;  // the local file, deleted once a picture is uploaded
  std::int64_t nFileSize = 0;
  std::int64_t nFilePos = 0;  // bytes sent so far
  TBytes arFile;              // the whole content
};

struct TMediaProgress {
  std::int64_t nStrategyID = 0;
  TMediaType mtType{};
  std::string strFileName;
  std::int32_t nProgress = 0;  // 0 to 100
};

struct TPlanMediaFile {
  std::string strFileName;
  TMediaType mtType{};
  std::uint32_t nChecksum = 0;
};

// A strategy with its plan, as the store shows it.
struct TStrategyInfo {
  std::int64_t nStrategyID = 0;
  std::int64_t nPlanID = 0;
  std::int64_t nAuthorID = 0;
  std::string strStrategyName;
  std::string strPlanName;
  std::string strDescriptionShort;
  std::string strDescriptionLong;
  std::int64_t nChatID = 0;
  TStrategyCategory scCategory;
  TPlanType ptPlanType{};
  TCodeType ctCodeType{};
  std::string strVideoURL;
  TStateType stState{};
  double dPriceMonthly = 0;
  double dPriceSemiAnnual = 0;
  double dPriceAnnual = 0;
  std::uint8_t nStars = 0;
  std::uint32_t nSubscriberCount = 0;
  std::int32_t nReviews = 0;
  std::string strRejectMessage;
  std::string strCoverURL;
  TEditionState esEditionState{};
  TOptimizationType otOptimized{};

  // Whether both describe the same strategy; ids, counts and what the store adds do not count.
  bool SameAs(const TStrategyInfo& other) const;
  std::string ToString() const;
};

// A plan to create or edit, and an entry of the created-plan list.
struct TPlanDescription {
  TStrategyInfo siStrategy;
  bool bDeleted = false;
  TDateTime dtCreation = 0;
  std::vector<TPlanMediaFile> lstMedia;
  bool bSignedContract = false;
  std::int64_t nContractID = 0;
  bool bListed = false;
  bool bEnabled = false;
  std::vector<std::int32_t> arModules;
  std::vector<std::int32_t> arBlockedProduct;  // product edition codes
};

struct TPlanActionRequest {
  std::int64_t nStrategyID = 0;
  TPlanAction paAction{};
};

struct TNameCheckRequest {
  TNameType ntType{};
  std::string strName;
};

// The data of requests without a record of their own.
struct TMediaFileReq {
  std::int64_t nStrategyID = 0;
  std::int64_t nReceived = 0;  // bytes so far: where the server resumes
};

struct TSignContractReq {
  std::int64_t nStrategyID = 0;
  bool bSigned = true;
};

struct TGalleryMediaReq {
  std::int64_t nStrategyID = 0;
  std::vector<TStrategyGalleryMedia> lstMedia;
};

// A store request that waits for its answer. Its data is that of its type.
struct TPendingRequest {
  using TData = std::variant<std::monostate, TMediaFileReq, TPlanDescription, TPlanActionRequest, TUploadMediaReq,
                             TDeleteMediaReq, TStrategySearchQuery, TNameCheckRequest, TSignContractReq,
                             TContractResultRec, TGalleryMediaReq>;

  TStrategyStoreRequest ssrType{};
  std::int64_t nRequestID = 0;
  TRequestStatus rsStatus = TRequestStatus::rsPending;  // for uploads only
  bool bSent = false;
  TData pData;

  template <class T>
  T& Data() {
    return std::get<T>(pData);
  }
  template <class T>
  const T& Data() const {
    return std::get<T>(pData);
  }

  // The same request: the same type and equal data; request ids do not count.
  bool SameAs(const TPendingRequest& other) const;
  std::size_t GetHashCode() const;
  std::string ToString() const;
};

// The identity of pending requests, for a set that holds pointers to them.
struct TPendingRequestHash {
  std::size_t operator()(const TPendingRequest* request) const { return request->GetHashCode(); }
};
struct TPendingRequestSame {
  bool operator()(const TPendingRequest* a, const TPendingRequest* b) const { return a->SameAs(*b); }
};

}  // namespace velmar
