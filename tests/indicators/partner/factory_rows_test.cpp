// The partner calculators in the factory: the types without a calculator give nil through an asset's manager.
#include <gtest/gtest.h>

#include "indicators/partner/partner_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class PartnerRows : public TPartnerTest {};

TEST_F(PartnerRows, TheTypesWithoutACalculatorGiveNil) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie(std::vector<double>{10, 11, 12});
    for (const IndicatorType type : {itZorvikStandard, itNeravBandSAR, itNeravBandSuperSAR}) {
      EXPECT_EQ(Request(1, serie, type, {}), nullptr) << Ord(type);
      EXPECT_EQ(Manager().IndicatorCount(), 0);
      Manager().UnrequestIndicatorDataSerie(1);
    }
  });
}

}  // namespace
}  // namespace velmar::test
