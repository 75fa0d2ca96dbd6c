// One candle turned into a number, its candle code. TCandlestick holds a candle's prices with its body and shadows;
// TQuantificaCandles keeps a window of candles, classes bodies and shadows as small, medium or large from the
// window's means and deviations, and scores the newest candle with configurable weights: rising candles high,
// falling ones low. Plain values that know no series; the candle code calculator owns one quantifier on the
// calculation thread.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/exceptions.h"

namespace velmar {

// The quantifier's argument errors.
VELMAR_EXCEPTION(EQuantificaCandles, Exception);

class TCandlestick {
 public:
  TCandlestick(double a_nAbertura, double a_nMaximo, double a_nMinimo, double a_nFechamento);

  double Abertura() const { return m_nAbertura; }
  double Fechamento() const { return m_nFechamento; }
  double Maximo() const { return m_nMaximo; }
  double Minimo() const { return m_nMinimo; }
  double Corpo() const { return m_nCorpo; }
  double SombraSuperior() const { return m_nSompraSuperior; }
  double SombraInferior() const { return m_nSompraInferior; }

 private:
  double m_nAbertura;
  double m_nFechamento;
  double m_nMaximo;
  double m_nMinimo;
  double m_nCorpo;
  double m_nSompraSuperior;
  double m_nSompraInferior;
};

// Weights of a candle whose open equals its close.
struct TPesosDoji {
  std::uint8_t SombrasIguaisOuSuperiorMaior = 0;
  std::uint8_t SombraInferiorMaiorQueSuperior = 0;
};

// The colour (rising) and body weights.
struct TPesosDoCorpo {
  std::uint8_t Cor = 0;
  std::uint8_t CorpoPequeno = 0;
  std::uint8_t CorpoMedio = 0;
  std::uint8_t CorpoGrande = 0;
};

struct TPesosDasSombras {
  std::uint8_t SemSombra = 0;
  std::uint8_t SombraPequena = 0;
  std::uint8_t SombraMedia = 0;
  std::uint8_t SombraGrande = 0;
};

class TQuantificaCandles {
 public:
  // The window is the list, oldest first; it must hold at least two candles.
  TQuantificaCandles(std::vector<TCandlestick> ACandlestickList, const TPesosDoji& a_PesosDoji,
                     const TPesosDoCorpo& a_PesosDoCorpo, const TPesosDasSombras& a_PesosDaSombraSuperior,
                     const TPesosDasSombras& a_PesosDaSombraInferior);

  const TPesosDoji& PesosDoji() const { return m_psPesosDoji; }
  void SetPesosDoji(const TPesosDoji& Value) { m_psPesosDoji = Value; }
  const TPesosDoCorpo& PesosDoCorpo() const { return m_psPesosDoCorpo; }
  void SetPesosDoCorpo(const TPesosDoCorpo& Value) { m_psPesosDoCorpo = Value; }
  const TPesosDasSombras& PesosDaSombraSuperior() const { return m_psPesosDaSombraSuperior; }
  void SetPesosDaSombraSuperior(const TPesosDasSombras& Value) { m_psPesosDaSombraSuperior = Value; }
  const TPesosDasSombras& PesosDaSombraInferior() const { return m_psPesosDaSombraInferior; }
  void SetPesosDaSombraInferior(const TPesosDasSombras& Value) { m_psPesosDaSombraInferior = Value; }
  const std::deque<TCandlestick>& Candles() const { return m_lstCandlestickList; }

  // A new window; a list of fewer than two candles is refused and leaves the window as it was.
  void DefinirValores(std::vector<TCandlestick> ACandlestickList);
  // Slides the window one candle on and gives the new candle's code.
  double AdicionarNovoCandle(const TCandlestick& ACandlestick);
  // The newest candle changed.
  void AtualizarUltimoCandle(const TCandlestick& ACandlestick);
  // The code of the newest candle: its body, lower-shadow and upper-shadow weights.
  double ObterValor() const;

  // The weights of one candle against the window's limits.
  std::int32_t PesoDoCorpo(const TCandlestick& ACandlestick) const;
  std::int32_t PesoDaSombraSuperior(const TCandlestick& ACandlestick) const;
  std::int32_t PesoDaSombraInferior(const TCandlestick& ACandlestick) const;

 private:
  void Somar(const TCandlestick& ACandlestick, double dSign);
  // The limits of the three classes: the window's mean plus and minus half its sample deviation.
  void CalcularEstatisticas();

  std::deque<TCandlestick> m_lstCandlestickList;
  double m_nSomaDosValoresDoCorpo = 0;
  double m_nSomaDosValoresDaSombraSuperior = 0;
  double m_nSomaDosValoresDaSombraInferior = 0;
  double m_nLimiteSuperiorDoCorpo = 0;
  double m_nLimiteInferiorDoCorpo = 0;
  double m_nLimiteSuperiorDaSombraInferior = 0;
  double m_nLimiteInferiorDaSombraInferior = 0;
  double m_nLimiteSuperiorDaSombraSuperior = 0;
  double m_nLimiteInferiorDaSombraSuperior = 0;
  TPesosDoji m_psPesosDoji;
  TPesosDoCorpo m_psPesosDoCorpo;
  TPesosDasSombras m_psPesosDaSombraSuperior;
  TPesosDasSombras m_psPesosDaSombraInferior;
};

}  // namespace velmar
