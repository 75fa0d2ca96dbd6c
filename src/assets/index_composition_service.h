// The indexes that the market-data server offers, with the assets and weights of each and its reduction factor,
// passed on to the listeners. One per process, made on first use and freed by DestroyIndexCompositionService; it
// runs on the connector thread, and the market-data clients post their answers to its window
// (g_ExchangeIndexServiceHandle):
//
//   WM_INDEX_LIST          std::vector<std::string>
//   WM_INDEX_COMPOSITION   TFatorReducaoIndices, std::vector<TAtivoDeUmIndice>
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/mailboxes.h"
#include "core/subscriber_list.h"
#include "model/market/rankings.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace velmar {

VELMAR_EXCEPTION(EServicoDeConsultaDosIndicesDasBolsas, Exception);

class IIndexServiceNotifiable {
 public:
  // The names, sorted.
  virtual void ListaDeIndices(const std::vector<std::string>& lstIndices) = 0;
  virtual void ComposicaoDeUmIndice(const std::string& strIndice, const std::vector<TAtivoDeUmIndice>& lstComposicao,
                                    double dRedutor) = 0;
  // An index that was asked for does not exist.
  virtual void IndiceSolicitadoInvalido(const std::string& strIndice) = 0;

 protected:
  ~IIndexServiceNotifiable() = default;
};

class TServicoDeConsultaDosIndicesDasBolsas {
  struct TKey {
    explicit TKey() = default;
  };

 public:
  static TServicoDeConsultaDosIndicesDasBolsas& GetInstance();
  // Only GetInstance can make one.
  explicit TServicoDeConsultaDosIndicesDasBolsas(TKey);
  ~TServicoDeConsultaDosIndicesDasBolsas();
  TServicoDeConsultaDosIndicesDasBolsas(const TServicoDeConsultaDosIndicesDasBolsas&) = delete;
  TServicoDeConsultaDosIndicesDasBolsas& operator=(const TServicoDeConsultaDosIndicesDasBolsas&) = delete;

  // Not owned. A listener added after the list came hears it at once; before, the list is asked for. A listener may
  // leave during a call; one that throws is taken out.
  void AddNotifiable(IIndexServiceNotifiable* a_iNotifiable);
  // With the last listener the indexes are forgotten.
  void RemoveNotifiable(const IIndexServiceNotifiable* Item);

  // Empty until the list came.
  std::vector<std::string> GetIndexList() const;
  // Null for an index without a composition yet. Valid until the next composition of that index.
  const std::vector<TAtivoDeUmIndice>* GetIndexComposition(const std::string& strIndice) const;
  // Before the list came the request waits for it; an index that the list lacks is reported as invalid.
  void RequestIndexComposition(const std::string& strIndice);

  // The handling of the two messages; both throw EServicoDeConsultaDosIndicesDasBolsas for a bad composition.
  void HandleIndexList(std::vector<std::string> lstReceived);
  void HandleIndexComposition(const TFatorReducaoIndices& Header, std::vector<TAtivoDeUmIndice> lstComposicao);

 private:
  using TIndices = std::map<std::string, std::optional<std::vector<TAtivoDeUmIndice>>, TTextLess>;

  void WndProc(TMessage& message);
  void NotifyList();
  void ServeWaitingRequests();
  void ForEachListener(std::string_view strFunction, auto call);

  TPublishedWindow m_hHandle;
  std::optional<TIndices> m_lstIndices;
  TListSubscriber<IIndexServiceNotifiable> m_lstNotifiable;
  std::vector<std::string> m_lstIndicesRequisitadosNaoEnviados;
  std::map<std::string, double, TTextLess> m_dicReducers;
};

// Whether the service exists, and its end.
bool HasIndexCompositionService();
void DestroyIndexCompositionService();

}  // namespace velmar
