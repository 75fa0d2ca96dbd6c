#include <algorithm>
#include <string_view>

#include "core/constant_texts.h"
#include "core/translator.h"

namespace velmar {
namespace {

struct TSectorName {
  std::string_view English;
  std::string_view Portuguese;
};

// The spellings are those of the servers. An English name comes after the longer ones that contain it, and of two rows
// with one English name the first counts.
constexpr TSectorName c_arSectors[] = {
    {"Exploration, Refining and Distribution", "Exploração, Refino e Distribuição"},
    {"Production and Broadcast of Movies and Programs", "Produção e Difusão de Filmes e Programas"},
    {"Medical and Hospitalar Services, Analysis and Diagnostics",
     "Serviços Médico - Hospitalares, Análises e Diagnósticos"},
    {"Personal Care and Cleaning Products", "Produtos de Uso Pessoal e de Limpeza"},
    {"Insurance, Life and Multi-line", "Previdência e Seguros"},
    {"Financial Management and Mutual Funds", "Fundos"},
    {"Iron and Steel Products", "Artefatos de Ferro e Aço"},
    {"Motors, Compressors and Others", "Motores , Compressores e Outros"},
    {"Machines and Industrial Equipments", "Máq. e Equip. Industriais"},
    {"Agricultural and Construction Machinery", "Máq. e Equip. Construção e Agrícolas"},
    {"Marine and Water Transport", "Transporte Hidroviário"},
    {"Toll Roads and Highways", "Exploração de Rodovias"},
    {"Grain and Oilseed Milling", "Grãos e Derivados"},
    {"Meat, Poultry and Others", "Carnes e Derivados"},
    {"Beer and Soft Drinks", "Cervejas e Refrigerantes"},
    {"Pharmaceutical and Others Products", "Medicamentos e Outros Produtos"},
    {"Fabric, Thread and Fibers", "Fios e Tecidos"},
    {"Electronics and Household Appliance", "Eletrodomésticos"},
    {"Asset Management and Ivestments", "Gestão de Recursos e Investimentos"},
    {"Oil, Gas and Biofuels", "Petróleo, Gás e Biocombustíveis"},
    {"Travel, Entertainment and Leisure", "Viagens e Lazer"},
    {"Capital Goods and Services", "Bens Industriais"},
    {"Apparel, Fabric and Footwear", "Tecidos, Vestuário e Calçados"},
    {"Textiles, Apparel and Footwear", "Tecidos, Vestuário e Calçados"},
    {"Books, Magazines and Newspapers", "Jornais, Livros e Revistas"},
    {"Aerospace and Defense", "Material Aeronáutico e de Defesa"},
    {"Exploration and Refining", "Exploração e/ou Refino"},
    {"Pulp and Paper", "Papel e Celulose"},
    {"Transportation Equipment/Diversified", "Material Rodoviário"},
    {"Equipment and Services", "Equipamentos e Serviços"},
    {"Weapons and Munitions", "Armas e Munições"},
    {"Residential Building Construction", "Construção Civil"},
    {"Building Materials Retailers", "Comércio de Material de Construção"},
    {"Warehousing and Storage", "Serviços de Apoio e Armazenagem"},
    {"Other Food Manufacturing", "Alimentos Diversos"},
    {"Cigarette and Tobacco", "Cigarros e Fumo"},
    {"Personal Care Products", "Produtos de Uso Pessoal"},
    {"Apparel and Clothing", "Vestuário"},
    {"Others Financial Intermediaries", "Outros Intermediarios Financeiros"},
    {"Asset-backed Securitization", "Securitizadoras de Recebíveis"},
    {"Diversified Financial Services", "Serviços Financeiros Diversos"},
    {"Real Estate Funds", "Fundos Imobiliários"},
    {"Receivables-Backed Funds", "Fundos de Direitos Creditórios"},
    {"Sector Incentive Funds", "Fundos de Incentivo Setorial"},
    {"Hotels and Restaurants", "Hoteis e Restaurantes"},
    {"Construction and Transportation", "Construção e Transporte"},
    {"Steel and Metalurgy", "Siderurgia e Metalurgia"},
    {"Wood and Paper", "Madeira e Papel"},
    {"Machines and Equipments", "Máquinas e Equipamentos"},
    {"Construction and Engeneering", "Construção e Engenharia"},
    {"Retail and Distribution", "Comércio e Distribuição"},
    {"Automobiles and Motorcycles", "Automóveis e Motocicletas"},
    {"Travel and Tourism", "Viagens e Turismo"},
    {"Hardware and Equipments", "Computadores e Equipamentos"},
    {"Software and Services", "Programas e Serviços"},
    {"Savings and Loans", "Soc. Crédito e Financiamento"},
    {"Toys and Games", "Brinquedos e Jogos"},
    {"Restaurants and Similars", "Restaurante e Similares"},
    {"Metalic Minerals", "Minerais Metálicos"},
    {"Non Metalics", "Minerais Não Metálicos"},
    {"Copper Products", "Artefatos de Cobre"},
    {"Chemicals - Others", "Químicos Diversos"},
    {"Railroad Materials", "Material Ferroviário"},
    {"Other Materials", "Materiais Diversos"},
    {"Electric Equipment", "Equipamentos Elétricos"},
    {"Hospital Equipments", "Máq. e Equip. Hospitalares"},
    {"Diversified Services", "Serviços Diversos"},
    {"Transportation Material", "Material de Transporte"},
    {"Heavy Construction", "Construção Pesada"},
    {"Consultive Engeneering", "Engenharia Consultiva"},
    {"Property Agency", "Intermediação Imobiliária"},
    {"Building Materials", "Materiais de Construção"},
    {"Sugar - Alcohol", "Açucar e Alcool"},
    {"Dairy Products", "Laticínios"},
    {"Household Appliance", "Eletrodomésticos"},
    {"Food Retailers", "Alimentos"},
    {"Diversified Products", "Produtos Diversos"},
    {"Theme Parks", "Parques de Diversão"},
    {"Education Services", "Serviços Educacionais"},
    {"Car rental", "Aluguel de carros"},
    {"Loyalty Programs", "Programas de Fidelização"},
    {"Diversified Retailers", "Produtos Diversos"},
    {"Wireless Communications", "Telefonia móvel"},
    {"Wireless Communications", "Telefonia Móvel"},
    {"Electric Utilities", "Energia Elétrica"},
    {"Water Utilities", "Água e Saneamento"},
    {"Gas Utilities", "Gás"},
    {"Real Estate", "Exploração de Imóveis"},
    {"Insurance Brokers", "Corretoras de Seguros"},
    {"Holdings - Diversified", "Holdings Diversificadas"},
    {"Mutual Funds", "Fundos de Ações"},
    {"Others Bonds", "Outros Títulos"},
    {"Food Processors", "Alimentos Processados"},
    {"Cleaning Products", "Produtos de Limpeza"},
    {"Household Products", "Utilidades Domésticas"},
    {"Financial Intermediaries", "Intermediários Financeiros"},
    {"Economic Indicator", "Indicador Econômico"},
    {"Consumer Cyclical", "Consumo Cíclico"},
    {"Consumer Non Cyclical", "Consumo não Cíclico"},
    {"Basic Materials", "Materiais Básicos"},
    {"Information Technology", "Tecnologia da Informação"},
    {"Several Assets", "Ativos Diversos"},
    {"Currency Rates", "Taxas de Câmbio"},
    {"Economic Rates", "Taxas Econômicas"},
    {"Home Furnishing", "Móveis"},
    {"Houseware Utensils", "Utensílios Domésticos"},
    {"Agriculture", "Agricultura"},
    {"Entertainment", "Produção de Eventos e Shows"},
    {"Footwear", "Calçados"},
    {"Banks", "Bancos"},
    {"Leasing", "Soc. Arrendamento Mercantil"},
    {"Insurance", "Seguradoras"},
    {"Transportation", "Transporte"},
    {"Telecommunications", "Telecomunicações"},
    {"Farming", "Agropecuária"},
    {"Beverage", "Bebidas"},
    {"Tobacco", "Fumo"},
    {"Health", "Saúde"},
    {"Retail", "Comércio"},
    {"Media", "Mídia"},
    {"Financial", "Financeiro"},
    {"Comunications", "Comunicações"},
    {"Diversified", "Diversos"},
    {"Others", "Outros"},
    {"Other", "Outro"},
    {"Services", "Serviços"},
    {"Hotels", "Hotelaria"},
    {"Utilities", "Utilidade Pública"},
    {"Index", "Índice"},
    {"Inflation", "Inflacao"},
    {"Interest", "Juros"},
    {"Currency", "Moedas"},
    {"Percentage", "Percentual"},
    {"Mining", "Mineração"},
    {"Steel", "Siderurgia"},
    {"Wood", "Madeira"},
    {"Chemicals", "Químicos"},
    {"Financial", "Financeiro e Outros"},
    {"Petrochemicals", "Petroquímicos"},
    {"Fertilizers", "Fertilizantes e Defensivos"},
    {"Packaging", "Embalagens"},
    {"Airlines", "Transporte Aéreo"},
    {"Railroads", "Transporte Ferroviário"},
    {"Trucking", "Transporte Rodoviário"},
    {"Coffee", "Café"},
    {"Drugstores", "Medicamentos"},
    {"Accessories", "Acessórios"},
    {"Adversiting", "Publicidade e Propaganda"},
    {"Bicycles", "Bicicletas"},
    {"Manufacturing", "Fabricação"},
};

// Searched before the table on the way into English: the choices for names that stand in several rows, and one name
// that has no way back.
constexpr TSectorName c_arPreferredInEnglish[] = {
    {"Household Appliance", "Eletrodomésticos"},
    {"Apparel, Fabric and Footwear", "Tecidos, Vestuário e Calçados"},
    {"Diversified Products", "Produtos Diversos"},
    {"Fixed Line Communications", "Telefonia Fixa"},
};

bool Holds(std::string_view text, std::string_view name) { return text.find(name) != text.npos; }

std::string_view ToPortuguese(std::string_view text) {
  const auto row =
      std::ranges::find_if(c_arSectors, [&](const TSectorName& name) { return Holds(text, name.English); });
  return row != std::end(c_arSectors) ? row->Portuguese : text;
}

// The longest Portuguese name in the text decides.
std::string_view ToEnglish(std::string_view text) {
  TSectorName best{text, ""};
  const auto consider = [&](const TSectorName& name) {
    if (name.Portuguese.size() > best.Portuguese.size() && Holds(text, name.Portuguese)) best = name;
  };
  std::ranges::for_each(c_arPreferredInEnglish, consider);
  std::ranges::for_each(c_arSectors, consider);
  return best.English;
}

}  // namespace

std::string TranslateSectorName(std::string_view text, bool bToPortuguese) {
  const TVelmarLanguage language = bToPortuguese ? TVelmarLanguage::PT_BR : CurrentLanguage();
  switch (language) {
    case TVelmarLanguage::PT_BR: return std::string(ToPortuguese(text));
    case TVelmarLanguage::EN_US: return std::string(ToEnglish(text));
    default: return std::string(text);
  }
}

}  // namespace velmar
