/*
 * Keeps the asset rankings of each exchange in memory and passes their changes on to registered
 * observers. Requests go out through the market data feed, and the answers come back as window
 * messages that WndProc hands to one handler per kind. A list of rankings has to arrive first,
 * then the full asset list of a ranking; only after that can single insertions, moves and
 * replacements be applied, and earlier ones are dropped. Each handler updates the stored data
 * before it calls the observers. When the last observer leaves, the stored rankings are
 * unsubscribed and cleared.
 */
#include "assets/asset_ranking_service.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/messages.h"
#include "logging/log.h"
#include "model/ports/market_data_feed.h"
#include "platform/clock.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowMessage = 30 * NanosPerMilli;

// Gives access to the holder without creating the service, so HasAssetRankingService and
// DestroyAssetRankingService do not bring one to life.
std::unique_ptr<TServicoDeConsultaDoRankingDeAtivos>& Instance() {
  static std::unique_ptr<TServicoDeConsultaDoRankingDeAtivos> instance;
  return instance;
}

bool InRange(std::int32_t position, std::size_t count) {
  return position >= 0 && static_cast<std::size_t>(position) < count;
}

}  // namespace

// Creates the service on first use. A call after DestroyAssetRankingService builds a new one,
// without observers or rankings.
TServicoDeConsultaDoRankingDeAtivos& TServicoDeConsultaDoRankingDeAtivos::GetInstance() {
  auto& instance = Instance();
  if (!instance) instance = std::make_unique<TServicoDeConsultaDoRankingDeAtivos>(TKey{});
  return *instance;
}

bool HasAssetRankingService() { return Instance() != nullptr; }

void DestroyAssetRankingService() { Instance().reset(); }

// The handler captures this, so the object must stay at one address for as long as the handle
// exists.
TServicoDeConsultaDoRankingDeAtivos::TServicoDeConsultaDoRankingDeAtivos(TKey)
    : m_hHandle(g_AssetRankingServiceHandle, [this](TMessage& message) { WndProc(message); }) {
  AppendLogMessages("{} : TServicoDeConsultaDoRankingDeAtivos", m_hHandle.Handle());
}

TServicoDeConsultaDoRankingDeAtivos::~TServicoDeConsultaDoRankingDeAtivos() { DropAllRankings(); }

void TServicoDeConsultaDoRankingDeAtivos::WndProc(TMessage& message) {
  const TStopwatch watch;
  switch (message.ID()) {
    case WM_ASSET_TRANKING_LIST: {
      auto [rankings, exchange] = message.Take<TRankings, std::uint8_t>();
      HandleRankingList(std::move(rankings), exchange);
      break;
    }
    case WM_ASSETS_RANKING_FULL: HandleRankingFull(message.Take<TAssetsRanking>()); break;
    case WM_ASSETS_RANKING_NEW: HandleRankingNew(message.Get<TTickerRanking>()); break;
    case WM_ASSETS_RANKING_UPDATE: HandleRankingUpdate(message.Get<TTickerRanking>()); break;
    case WM_ASSETS_RANKING_DELETE: HandleRankingDelete(message.Get<TTickerRanking>()); break;
    default: break;
  }
  // The time includes the observers, which the handlers call directly, so a slow observer shows up
  // here under the message's name.
  if (const auto elapsed = watch.ElapsedNanos(); elapsed >= c_nSlowMessage) {
    AppendLogPerformance("TServicoDeConsultaDoRankingDeAtivos.WndProc : " + GetWindowMessageName(message.ID()),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

// An observer taken away during the walk is not called after it: with the last one the rankings go, and what the
// call was given with them. An exception of an observer ends the walk.
void TServicoDeConsultaDoRankingDeAtivos::ForEachObserver(auto call) {
  // Walks a copy because an observer may add or remove observers while it is called, which would
  // invalidate iterators of the live list. One added meanwhile is first called for the next
  // change.
  for (auto* observer : std::vector(m_lstObservadoresDosRankings)) {
    if (std::ranges::find(m_lstObservadoresDosRankings, observer) != m_lstObservadoresDosRankings.end())
      call(*observer);
  }
}

void TServicoDeConsultaDoRankingDeAtivos::AdicionarObservador(IObservadorDoRankingDeAtivos* Item) {
  if (!Item) throw EServicoDeConsultaDoRankingDeAtivos("O observador não pode ser nulo");
  // A second registration is ignored, so a single RemoverObservador is enough to undo any number
  // of them.
  if (std::ranges::count(m_lstObservadoresDosRankings, Item) == 0) m_lstObservadoresDosRankings.push_back(Item);
}

void TServicoDeConsultaDoRankingDeAtivos::RemoverObservador(IObservadorDoRankingDeAtivos* Item) {
  if (!Item) throw EServicoDeConsultaDoRankingDeAtivos("O observador não pode ser nulo");
  // Clears the rankings only when this very removal emptied the list; an unknown observer changes
  // nothing.
  if (std::erase(m_lstObservadoresDosRankings, Item) > 0 && m_lstObservadoresDosRankings.empty()) DropAllRankings();
}

void TServicoDeConsultaDoRankingDeAtivos::SolicitarListaDeRankings(std::uint8_t nBolsa) {
  // The pointer is loaded once, so the test and the call see the same feed. Without a feed the
  // request is dropped silently.
  if (auto* hub = g_MarketDataFeed.load()) hub->RequestAssetRankingList(nBolsa);
}

void TServicoDeConsultaDoRankingDeAtivos::SubscribeAssetRanking(const std::string& strRanking, std::uint8_t nBolsa) {
  if (auto* hub = g_MarketDataFeed.load()) hub->SubscribeAssetRanking(strRanking, nBolsa);
}

void TServicoDeConsultaDoRankingDeAtivos::UnsubscribeAssetRanking(const std::string& strRanking, std::uint8_t nBolsa) {
  if (auto* hub = g_MarketDataFeed.load()) hub->UnsubscribeAssetRanking(strRanking, nBolsa);
}

// Null means that no list is stored for the exchange. The pointer leads into the map and must not
// be kept beyond the next list or the departure of the last observer.
const TServicoDeConsultaDoRankingDeAtivos::TRankings* TServicoDeConsultaDoRankingDeAtivos::GetExchangeRanking(
    std::uint8_t nBolsa) const {
  const auto found = m_dctRankingsDasBolsas.find(nBolsa);
  return found == m_dctRankingsDasBolsas.end() ? nullptr : &found->second;
}

// Nothing is unsubscribed: the new list may hold the same rankings.
void TServicoDeConsultaDoRankingDeAtivos::HandleRankingList(TRankings Rankings, std::uint8_t nBolsa) {
  // A late answer, arriving after the last observer left, must not fill the map that was just
  // cleared.
  if (m_lstObservadoresDosRankings.empty()) return;
  // Replaces the exchange's whole list, including the assets stored under the old one.
  const auto& stored = m_dctRankingsDasBolsas.insert_or_assign(nBolsa, std::move(Rankings)).first->second;
  // The pointers lead into the stored list, so observers may use them during the call only.
  std::vector<const TRanking*> rankings;
  for (const auto& ranking : stored.Values()) rankings.push_back(&ranking);
  ForEachObserver([&](IObservadorDoRankingDeAtivos& observer) { observer.ListaDeRankings(nBolsa, rankings); });
}

void TServicoDeConsultaDoRankingDeAtivos::HandleRankingFull(TAssetsRanking Full) {
  const auto exchange = m_dctRankingsDasBolsas.find(Full.nBolsa);
  TRanking* ranking = exchange == m_dctRankingsDasBolsas.end() ? nullptr : exchange->second.Find(Full.strRankingName);
  if (!ranking) return;
  // From here on AssetsOf finds the list and DropAllRankings will unsubscribe the ranking. Only
  // the tickers are moved out of Full; its name and exchange are still needed below.
  const auto& assets = ranking->lstAtivos.emplace(std::move(Full.lstTickers));
  ForEachObserver([&](IObservadorDoRankingDeAtivos& observer) {
    observer.ListaDeAtivosDeUmRanking(Full.nBolsa, Full.strRankingName, assets);
  });
}

// Null when the exchange or the ranking is unknown or its full list has not arrived; the handlers
// then ignore the change.
TAssetIDList* TServicoDeConsultaDoRankingDeAtivos::AssetsOf(const TTickerRanking& Change) {
  const auto exchange = m_dctRankingsDasBolsas.find(Change.AssetID.nBolsa);
  TRanking* ranking = exchange == m_dctRankingsDasBolsas.end() ? nullptr : exchange->second.Find(Change.strRanking);
  return ranking && ranking->lstAtivos ? &*ranking->lstAtivos : nullptr;
}

void TServicoDeConsultaDoRankingDeAtivos::HandleRankingNew(const TTickerRanking& Change) {
  auto* assets = AssetsOf(Change);
  // Unlike InRange this accepts a position equal to the size, which appends: with 3 assets, 0 to 3
  // are valid.
  if (!assets || Change.nPosicao < 0 || static_cast<std::size_t>(Change.nPosicao) > assets->size()) return;
  assets->insert(assets->begin() + Change.nPosicao, Change.AssetID);
  ForEachObserver(
      [&](IObservadorDoRankingDeAtivos& observer) { observer.RecebimentoDeUmNovoAtivoDeUmRanking(Change); });
}

void TServicoDeConsultaDoRankingDeAtivos::HandleRankingUpdate(const TTickerRanking& Change) {
  auto* assets = AssetsOf(Change);
  if (!assets || !InRange(Change.nPosicao, assets->size()) || !InRange(Change.nNovaPosicao, assets->size())) return;
  // The new position counts in the list without the moved asset: in A B C D, moving 0 to 2 first
  // leaves B C D and then gives B C A D.
  auto moved = (*assets)[Change.nPosicao];
  assets->erase(assets->begin() + Change.nPosicao);
  assets->insert(assets->begin() + Change.nNovaPosicao, std::move(moved));
  ForEachObserver([&](IObservadorDoRankingDeAtivos& observer) { observer.AtualizacaoDoAtivoDeUmRanking(Change); });
}

void TServicoDeConsultaDoRankingDeAtivos::HandleRankingDelete(const TTickerRanking& Change) {
  auto* assets = AssetsOf(Change);
  if (!assets || !InRange(Change.nDeletePos, assets->size()) || !InRange(Change.nNovaPosicao, assets->size())) return;
  // A copy, because erasing shifts the elements and a reference would then show another asset.
  const auto leaving = (*assets)[Change.nDeletePos];
  assets->erase(std::ranges::find(*assets, leaving));
  // Counts in the shortened list: in A B C, deleting 0 and placing X at 2 leaves B C and then
  // gives B C X.
  const auto place = std::min<std::size_t>(Change.nNovaPosicao, assets->size());
  assets->insert(assets->begin() + place, Change.AssetID);
  ForEachObserver([&](IObservadorDoRankingDeAtivos& observer) { observer.DeleteInsertDoAtivoDeUmRanking(Change); });
}

void TServicoDeConsultaDoRankingDeAtivos::DropAllRankings() {
  for (const auto& [exchange, rankings] : m_dctRankingsDasBolsas) {
    for (const auto& ranking : rankings.Values()) {
      // Only rankings whose full list arrived are unsubscribed. This has to happen before the
      // clear, which destroys the names.
      if (ranking.lstAtivos) UnsubscribeAssetRanking(ranking.strName, exchange);
    }
  }
  m_dctRankingsDasBolsas.clear();
}

}  // namespace velmar
