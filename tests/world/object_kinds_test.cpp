#include <gtest/gtest.h>

#include "level_fixture.hpp"
#include "src/object_kinds.hpp"
#include "src/survival_generator.hpp"

using namespace mirk;
using nlohmann::json;

// A row added to the table is met by every reader: the kind its "type" names is read back as
// that kind, builds into the level as its row says, and is taken into survival waves.
TEST_F(LevelTest, EveryKindNamedByTypeIsReadBuiltAndTakenIntoWaves) {
  for (const ObjectKindRow& kind : object_kinds()) {
    if (kind.typeName.empty()) continue;
    SCOPED_TRACE(std::string(kind.typeName));
    const json object = {{"type", kind.typeName}, {"x", 10}, {"y", 0}};
    ASSERT_TRUE(kind.recordKind);
    EXPECT_EQ(classify_object_record(object), *kind.recordKind);
    EXPECT_EQ(&object_kind(*kind.recordKind), &kind);

    build(record({object}));
    ASSERT_EQ(level->objects().size(), 2u);  // the level's end, and the object
    EXPECT_EQ(level->objects()[1]->kind, kind.objectKind);

    SurvivalGenerator waves("pack", "");
    waves.levelData = {{1, record({object})}};
    waves.parse_templates();
    const std::vector<json>& pool = kind.pool == WavePool::Hazards  ? waves.hazardTemplates
                                    : kind.pool == WavePool::Graves ? waves.graveTemplates
                                                                    : waves.objectTemplates;
    EXPECT_EQ(pool.size(), 1u);
  }
}
