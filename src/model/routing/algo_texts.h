// The translated vocabulary of algorithmic orders: captions, hints and messages. Usable from any thread.
#pragma once

#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace velmar {

// Captions that read the same in every language.
inline constexpr std::string_view c_strAlgoVirtual = "Virtual";
inline constexpr std::string_view c_strAlgoLongShort = "LongShort";

// The column titles of a basket.
inline constexpr auto c_arAlgoColumnTitles = std::to_array<std::string_view>(
    {"Ativo", "Quantidade", "Lado", "Qtd. máx. por ordem", "Qtd. min. por ordem", "Nº de intervenções", "Agressividade",
     "Tempo p/ agredir", "Horário início", "Horário término", "Intervalos de reservas", "Porcentagem Mini",
     "Market share", "Preço mín.", "Preço máx.", "Pescaria", "Cond. envio"});

// One caption of the task records' own table. The text stays valid for the life of the process.
const std::string& AlgoCaption(std::string_view key);

// A whole vocabulary, fetched at once in the current language. A value that belongs to whoever loaded it.
class TAlgoTexts {
 public:
  // The names of strategies, states and options.
  static TAlgoTexts LoadCaptions();
  // The hints of the entry fields and strategies, most of them as "#title##body".
  static TAlgoTexts LoadHints();
  // Labels and validation messages.
  static TAlgoTexts LoadConstants();

  // Empty for a key that is not of this vocabulary, and after Clear.
  std::string_view Text(std::string_view key) const;
  const std::map<std::string_view, std::string>& All() const { return m_dctTexts; }

  void Clear() { m_dctTexts.clear(); }

 private:
  // The keys are kept by reference: they are literals.
  void Fetch(std::string_view table, std::string_view key);
  void Fetch(std::string_view table, std::span<const std::string_view> keys);

  std::map<std::string_view, std::string> m_dctTexts;
};

}  // namespace velmar
