// Where each algorithmic-order ticket opens, the left and top edges of its place, kept in the registry below
// "Algoritmos\". Part of the algorithmic-order preferences, which own it and read it at load.
#pragma once

#include <cstdint>
#include <string_view>

#include "routing/brokers/algoritmos/algo_setting.h"

namespace velmar {

class TAlgoTicketPlaceSettings {
 public:
  // Calls `visit(stored name, field)` for the edges of the tickets' places, in the order of their reading and logging.
  template <class Self, class Visit>
  static void VisitTicketPlaces(Self& self, Visit&& visit);

  VELMAR_ALGO_TICKET_PLACE(Participativa, "Participativa_Left", "Participativa_Top")
  VELMAR_ALGO_TICKET_PLACE(Oportunista, "Oportunista_Left", "Oportunista_Top")
  VELMAR_ALGO_TICKET_PLACE(Spread, "Spread_Left", "Spread_Top")
  VELMAR_ALGO_TICKET_PLACE(SpreadDI, "SpreadDI_Left", "SpreadDI_Top")
  VELMAR_ALGO_TICKET_PLACE(SpreadOpt, "SpreadOpt_Left", "SpreadOpt_Top")
  VELMAR_ALGO_TICKET_PLACE(BoletaDireta, "BoletaDireta_Left", "BoletaDireta_Top")

 private:
  bool Store(std::string_view strValue, std::int32_t Value, std::int32_t& Field);

  std::int32_t m_nParticipativaLeft = 15;
  std::int32_t m_nParticipativaTop = 25;
  std::int32_t m_nOportunistaLeft = 15;
  std::int32_t m_nOportunistaTop = 25;
  std::int32_t m_nSpreadLeft = 15;
  std::int32_t m_nSpreadTop = 25;
  std::int32_t m_nSpreadDILeft = 15;
  std::int32_t m_nSpreadDITop = 25;
  std::int32_t m_nSpreadOptLeft = 15;
  std::int32_t m_nSpreadOptTop = 25;
  std::int32_t m_nBoletaDiretaLeft = 15;
  std::int32_t m_nBoletaDiretaTop = 25;
};

template <class Self, class Visit>
void TAlgoTicketPlaceSettings::VisitTicketPlaces(Self& self, Visit&& visit) {
  visit("Participativa_Left", self.m_nParticipativaLeft);
  visit("Participativa_Top", self.m_nParticipativaTop);
  visit("Oportunista_Left", self.m_nOportunistaLeft);
  visit("Oportunista_Top", self.m_nOportunistaTop);
  visit("Spread_Left", self.m_nSpreadLeft);
  visit("Spread_Top", self.m_nSpreadTop);
  visit("SpreadDI_Left", self.m_nSpreadDILeft);
  visit("SpreadDI_Top", self.m_nSpreadDITop);
  visit("SpreadOpt_Left", self.m_nSpreadOptLeft);
  visit("SpreadOpt_Top", self.m_nSpreadOptTop);
  visit("BoletaDireta_Left", self.m_nBoletaDiretaLeft);
  visit("BoletaDireta_Top", self.m_nBoletaDiretaTop);
}

}  // namespace velmar
