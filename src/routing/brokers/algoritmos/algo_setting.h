// How the groups of the algorithmic-order preferences declare a stored setting.
#pragma once

// A stored setting: its getter, and a setter that stores it the way `How` does, given the arguments before the value.
#define VELMAR_ALGO_SETTING(Type, Property, Field, How, ...) \
  Type Property() const { return Field; }                    \
  void Set##Property(Type Value) { How(__VA_ARGS__, Value, Field); }

// The two edges of an order ticket's place: `TicketLeft` and `TicketTop`, kept in `m_nTicketLeft` and `m_nTicketTop`
// and stored under the names given.
#define VELMAR_ALGO_TICKET_PLACE(Ticket, LeftName, TopName)                           \
  VELMAR_ALGO_SETTING(std::int32_t, Ticket##Left, m_n##Ticket##Left, Store, LeftName) \
  VELMAR_ALGO_SETTING(std::int32_t, Ticket##Top, m_n##Ticket##Top, Store, TopName)
