/*
 * Keeps the list of indexes and their compositions, and passes news of both to the listeners. The
 * first listener prompts a request to the market-data feed; the answers arrive as messages in
 * WndProc, which hands them to the two Handle methods. Compositions asked for before the list
 * exists wait in a queue that HandleIndexList serves. An empty m_lstIndices means that no list is
 * held, which differs from a list without names.
 */
#include "assets/index_composition_service.h"

#include <fmt/format.h>

#include <algorithm>
#include <ranges>

#include "core/guarded.h"
#include "core/messages.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/ports/market_data_feed.h"
#include "platform/clock.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowMessage = 500 * NanosPerMilli;

std::unique_ptr<TServicoDeConsultaDosIndicesDasBolsas>& Instance() {
  static std::unique_ptr<TServicoDeConsultaDosIndicesDasBolsas> instance;
  return instance;
}

}  // namespace

TServicoDeConsultaDosIndicesDasBolsas& TServicoDeConsultaDosIndicesDasBolsas::GetInstance() {
  auto& instance = Instance();
  // The test and the creation take no lock, so calls must come from one thread. After
  // DestroyIndexCompositionService a further call makes a new service, without the old listeners.
  if (!instance) instance = std::make_unique<TServicoDeConsultaDosIndicesDasBolsas>(TKey{});
  return *instance;
}

bool HasIndexCompositionService() { return Instance() != nullptr; }

void DestroyIndexCompositionService() {
  Guarded([] { Instance().reset(); },
          [](const std::string& error) {
            TExceptionObject::SilentException(
                nullptr, fmt::format("TServicoDeConsultaDosIndicesDasBolsas.Destroy: ERROR={} : {}",
                                     CurrentExceptionClassName(), error));
          });
}

TServicoDeConsultaDosIndicesDasBolsas::TServicoDeConsultaDosIndicesDasBolsas(TKey)
    : m_hHandle(g_ExchangeIndexServiceHandle, [this](TMessage& message) { WndProc(message); }) {
  AppendLogMessages("{} : TServicoDeConsultaDosIndicesDasBolsas", m_hHandle.Handle());
}

TServicoDeConsultaDosIndicesDasBolsas::~TServicoDeConsultaDosIndicesDasBolsas() = default;

void TServicoDeConsultaDosIndicesDasBolsas::WndProc(TMessage& message) {
  const TStopwatch watch;
  if (message.ID() == WM_INDEX_LIST) {
    HandleIndexList(message.Take<std::vector<std::string>>());
  } else if (message.ID() == WM_INDEX_COMPOSITION) {
    auto [header, composition] = message.Take<TFatorReducaoIndices, std::vector<TAtivoDeUmIndice>>();
    HandleIndexComposition(header, std::move(composition));
  }
  // Exactly 500 ms is not yet slow. The time includes the listeners' work, as they are called from
  // within the handlers.
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowMessage) {
    AppendLogPerformance("TServicoDeConsultaDosIndicesDasBolsas.WndProc : " + GetWindowMessageName(message.ID()),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

// A listener that leaves during the walk is not called after it; the callers hand over copies, which outlive a
// listener that takes the last one away and with it the indexes.
void TServicoDeConsultaDosIndicesDasBolsas::ForEachListener(std::string_view strFunction, auto call) {
  m_lstNotifiable.ForEachSubscriber(strFunction, TWalkOrder::Forward, call);
}

void TServicoDeConsultaDosIndicesDasBolsas::AddNotifiable(IIndexServiceNotifiable* a_iNotifiable) {
  // A negative result means that the listener was not added, so it is neither called nor a reason
  // to ask for the list.
  if (m_lstNotifiable.Add(a_iNotifiable) < 0) return;
  if (m_lstIndices) return a_iNotifiable->ListaDeIndices(GetIndexList());
  if (auto* hub = g_MarketDataFeed.load()) hub->RequestIndexList();
}

void TServicoDeConsultaDosIndicesDasBolsas::RemoveNotifiable(const IIndexServiceNotifiable* Item) {
  // Only a removal that really took place and left nobody behind drops the list. The next listener
  // then has to request it afresh.
  if (m_lstNotifiable.Remove(Item) < 0 || !m_lstNotifiable.IsEmpty()) return;
  m_lstIndices.reset();
}

std::vector<std::string> TServicoDeConsultaDosIndicesDasBolsas::GetIndexList() const {
  if (!m_lstIndices) return {};
  const auto names = std::views::keys(*m_lstIndices);
  return {names.begin(), names.end()};
}

// Adding other indexes leaves the pointer good, as map nodes do not move. It also ends when a new
// list drops the index or the last listener leaves.
const std::vector<TAtivoDeUmIndice>* TServicoDeConsultaDosIndicesDasBolsas::GetIndexComposition(
    const std::string& strIndice) const {
  if (!m_lstIndices) return nullptr;
  const auto index = m_lstIndices->find(strIndice);
  return index == m_lstIndices->end() || !index->second ? nullptr : &*index->second;
}

void TServicoDeConsultaDosIndicesDasBolsas::RequestIndexComposition(const std::string& strIndice) {
  // Repeated requests are queued repeatedly, and each is served once the list is there.
  if (!m_lstIndices) return m_lstIndicesRequisitadosNaoEnviados.push_back(strIndice);
  if (!m_lstIndices->contains(strIndice)) {
    const std::string name = strIndice;
    return ForEachListener("TServicoDeConsultaDosIndicesDasBolsas.IndiceSolicitadoInvalido",
                           [&](IIndexServiceNotifiable& listener) { listener.IndiceSolicitadoInvalido(name); });
  }
  if (auto* hub = g_MarketDataFeed.load()) hub->RequestIndexComposition(strIndice);
}

void TServicoDeConsultaDosIndicesDasBolsas::HandleIndexList(std::vector<std::string> lstReceived) {
  // A list that arrives after the last listener left is ignored, so it does not bring the indexes
  // back.
  if (m_lstNotifiable.IsEmpty()) return;
  bool changed = !m_lstIndices;
  auto& known = m_lstIndices ? *m_lstIndices : m_lstIndices.emplace();
  // Names already known are struck from lstReceived and keep their compositions; what remains
  // there is new. With A and B known and B and C received, A is erased, B stays and C is left to
  // add.
  std::erase_if(known, [&](const auto& index) {
    const auto received =
        std::ranges::find_if(lstReceived, [&](const std::string& name) { return CompareText(name, index.first) == 0; });
    if (received == lstReceived.end()) return changed = true;
    lstReceived.erase(received);
    return false;
  });
  // try_emplace must stand before the ||, or once changed is true the remaining names would not be
  // inserted. A name received twice is added once.
  for (auto& name : lstReceived) changed = known.try_emplace(std::move(name)).second || changed;
  if (changed) NotifyList();
  ServeWaitingRequests();
}

void TServicoDeConsultaDosIndicesDasBolsas::NotifyList() {
  const auto names = GetIndexList();
  ForEachListener("TServicoDeConsultaDosIndicesDasBolsas.ListaDeIndices",
                  [&](IIndexServiceNotifiable& listener) { listener.ListaDeIndices(names); });
}

void TServicoDeConsultaDosIndicesDasBolsas::ServeWaitingRequests() {
  // The queue is emptied before the walk. If a listener's departure has dropped the list,
  // RequestIndexComposition queues the names again, and that must not touch the vector being
  // walked.
  for (const auto& name : std::exchange(m_lstIndicesRequisitadosNaoEnviados, {})) RequestIndexComposition(name);
}

void TServicoDeConsultaDosIndicesDasBolsas::HandleIndexComposition(const TFatorReducaoIndices& Header,
                                                                   std::vector<TAtivoDeUmIndice> lstComposicao) {
  // An answer may come after the last listener left and the list was dropped; it is then ignored,
  // whereas an index missing from an existing list is an error.
  if (!m_lstIndices) return;
  const auto index = m_lstIndices->find(Header.strIndice);
  if (index == m_lstIndices->end()) throw EServicoDeConsultaDosIndicesDasBolsas("Indice informado não encontrado");
  // Stored before the listeners are called, so one that asks GetIndexComposition gets the new
  // data. It is copied, not moved, because lstComposicao is still handed to them below.
  index->second.emplace(lstComposicao);
  m_dicReducers[Header.strIndice] = Header.dRedutor;
  // Listeners get the name as the list spells it, not as the header does.
  const std::string name = index->first;
  ForEachListener("TServicoDeConsultaDosIndicesDasBolsas.ComposicaoDeUmIndice", [&](IIndexServiceNotifiable& listener) {
    listener.ComposicaoDeUmIndice(name, lstComposicao, Header.dRedutor);
  });
}

}  // namespace velmar
