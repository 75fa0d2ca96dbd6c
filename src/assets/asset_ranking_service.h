// The rankings of assets of each exchange that the market-data server publishes, each with its assets in rank
// order, kept up to date by the server's changes and passed on to the observers. One per process, made on first use
// and freed by DestroyAssetRankingService; it runs on the connector thread, and the market-data clients post to its
// window (g_AssetRankingServiceHandle):
//
//   WM_ASSET_TRANKING_LIST        TListMap<std::string, TRanking>, std::uint8_t exchange
//   WM_ASSETS_RANKING_FULL        TAssetsRanking
//   WM_ASSETS_RANKING_NEW, _UPDATE, _DELETE   TTickerRanking
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/list_map.h"
#include "core/mailboxes.h"
#include "model/market/rankings.h"
#include "platform/exceptions.h"

namespace velmar {

VELMAR_EXCEPTION(EServicoDeConsultaDoRankingDeAtivos, Exception);

class IObservadorDoRankingDeAtivos {
 public:
  // In the order of the server's list.
  virtual void ListaDeRankings(std::uint8_t nBolsa, const std::vector<const TRanking*>& lstRankings) = 0;
  virtual void ListaDeAtivosDeUmRanking(std::uint8_t nBolsa, const std::string& strRanking,
                                        const TAssetIDList& lstAtivos) = 0;
  virtual void AtualizacaoDoAtivoDeUmRanking(const TTickerRanking& Change) = 0;
  virtual void RecebimentoDeUmNovoAtivoDeUmRanking(const TTickerRanking& Change) = 0;
  virtual void DeleteInsertDoAtivoDeUmRanking(const TTickerRanking& Change) = 0;

 protected:
  ~IObservadorDoRankingDeAtivos() = default;
};

class TServicoDeConsultaDoRankingDeAtivos {
  struct TKey {
    explicit TKey() = default;
  };

 public:
  using TRankings = TListMap<std::string, TRanking>;

  static TServicoDeConsultaDoRankingDeAtivos& GetInstance();
  // Only GetInstance can make one.
  explicit TServicoDeConsultaDoRankingDeAtivos(TKey);
  ~TServicoDeConsultaDoRankingDeAtivos();
  TServicoDeConsultaDoRankingDeAtivos(const TServicoDeConsultaDoRankingDeAtivos&) = delete;
  TServicoDeConsultaDoRankingDeAtivos& operator=(const TServicoDeConsultaDoRankingDeAtivos&) = delete;

  // Not owned; both throw for null. With the last observer every ranking is unsubscribed and forgotten.
  void AdicionarObservador(IObservadorDoRankingDeAtivos* Item);
  void RemoverObservador(IObservadorDoRankingDeAtivos* Item);

  // What the observers ask of the server.
  void SolicitarListaDeRankings(std::uint8_t nBolsa);
  void SubscribeAssetRanking(const std::string& strRanking, std::uint8_t nBolsa);
  void UnsubscribeAssetRanking(const std::string& strRanking, std::uint8_t nBolsa);
  // Null before the exchange's list came. Valid until the next list of the exchange.
  const TRankings* GetExchangeRanking(std::uint8_t nBolsa) const;

  // The handling of the five messages.
  void HandleRankingList(TRankings Rankings, std::uint8_t nBolsa);
  void HandleRankingFull(TAssetsRanking Full);
  void HandleRankingNew(const TTickerRanking& Change);
  void HandleRankingUpdate(const TTickerRanking& Change);
  void HandleRankingDelete(const TTickerRanking& Change);

 private:
  void WndProc(TMessage& message);
  // Null for a ranking that is not stored or has no assets yet.
  TAssetIDList* AssetsOf(const TTickerRanking& Change);
  void DropAllRankings();
  void ForEachObserver(auto call);

  TPublishedWindow m_hHandle;
  std::vector<IObservadorDoRankingDeAtivos*> m_lstObservadoresDosRankings;
  std::map<std::uint8_t, TRankings> m_dctRankingsDasBolsas;
};

bool HasAssetRankingService();
void DestroyAssetRankingService();

}  // namespace velmar
