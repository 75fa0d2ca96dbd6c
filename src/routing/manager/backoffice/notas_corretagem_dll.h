// The back-office report renderer: turns a broker's back-office results into self-contained HTML documents and hands
// each one on, tagged with the message id of its request. One per process, created after the routing manager and
// registered with it; it runs on the connector thread and keeps nothing between calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "routing/common/routing_listeners.h"
#include "routing/manager/backoffice/back_office_listeners.h"
#include "routing/manager/backoffice/custody_report.h"
#include "routing/manager/backoffice/report_html.h"

namespace velmar {

class TRotConfigManager;

// Where finished documents go. The library has no report callback of its own, so only tests set one; without it a
// document is built and dropped.
using TBackOfficeReportSink = std::function<void(std::string_view strHTML, std::int64_t nMessageID)>;
void SetBackOfficeReportSink(TBackOfficeReportSink sink);

class TNotasCorretagemDLL final : public IBackOfficeBrokerInfoNotifiable {
 public:
  // Joins the routing manager's back-office listeners, when there is a manager; its settings choose the custody
  // report's kind of position and assets.
  explicit TNotasCorretagemDLL(IBackOfficeListeners* Listeners = nullptr, const TRotConfigManager* Settings = nullptr);
  TNotasCorretagemDLL(const TNotasCorretagemDLL&) = delete;
  TNotasCorretagemDLL& operator=(const TNotasCorretagemDLL&) = delete;
  ~TNotasCorretagemDLL() override;

  void BackOfficeMsgResult(TCorretora* Corretora, TRoteamentoAccount* Account,
                           const KrovanBackOfficeMsgResultRec& MessageResult) override;
  void AccountInfoChange(TCorretora* Corretora, TRoteamentoBasicAccount* Account) override;
  void PositionChange(TCorretora* Corretora, TRoteamentoBasicAccount* Account, const TAssetIdentifier* Asset) override;
  void NotaCorretagem(TCorretora* Corretora, TRoteamentoAccount* Account, const KrovanNotasReturnRec& Notas) override;
  void NotasList(TCorretora* Corretora, TRoteamentoAccount* Account,
                 const KrovanNotasListReturnRec& NotasLista) override;
  void ExtratoCC(TCorretora* Corretora, TRoteamentoAccount* Account, const TKrovanExtratoCCReturnRec& Extrato) override;
  void FinancialBalance(TCorretora* Corretora, TRoteamentoAccount* Account,
                        const KrovanBalanceReturnRec& Balance) override;
  void PrevisaoProventos(TCorretora* Corretora, TRoteamentoAccount* Account,
                         const KrovanProventosReturnRec& Provento) override;
  void RelatorioCorretagem(TCorretora* Corretora, const KrovanCorretagemReturnRec& Corretagem) override;
  // This library keeps no custody requests, so no broker information answer finds one to report.
  void BrokerInfo(TCorretora* Corretora, const TKrovanBrokerInfoReturnRec& BrokerInfo) override;

  // Builds and delivers the custody report of a request, with the broker's identity from its answer.
  void CustodiaBovBmfVosk(const TKrovanBrokerInfoReturnRec& BrokerInfo, TRoteamentoAccount& Account,
                          const TCustodyRequest& Request);
  // The manager goes before the renderer, and its lists of listeners with it.
  void ForgetRouting() {
    m_Listeners = nullptr;
    m_Settings = nullptr;
  }

 private:
  IBackOfficeListeners* m_Listeners;    // not owned
  const TRotConfigManager* m_Settings;  // not owned
  TNotasTexts m_Texts;
  bool m_bRegistered = false;
};

// The renderer of the process, or null.
extern TNotasCorretagemDLL* g_NotasDLL;
// Registers with the routing manager, which must outlive it or be forgotten first.
void CreateNotasCorretagemDLL(IBackOfficeListeners& Listeners, const TRotConfigManager* Settings);
void DestroyNotasCorretagemDLL();

}  // namespace velmar
