// The element registry object: run-time additions, labels, removal and reset,
// each announced once by `changed`, and nothing announced for a refused change.
#include "naming/element_registry.h"

#include <gtest/gtest.h>

using namespace mql;

TEST(ElementRegistry, StartsWithTheBuiltInsAndAnnouncesEveryChange)
{
    ElementRegistry reg;
    int changes = 0;
    // The lambda has no receiver object, so it runs directly inside the emitting call and the
    // count can be checked right after each change.
    QObject::connect(&reg, &ElementRegistry::changed, [&] { ++changes; });
    EXPECT_EQ(reg.defs().size(), BUILTIN_ELEMENT_IDS.size());
    EXPECT_EQ(reg.label("clip_type"), QStringLiteral("Clip Type"));
    EXPECT_EQ(reg.colour("language"), QStringLiteral("#354559"));
    // The hex pairs 35, 45 and 59 are 53, 69 and 89 in decimal; the alpha is appended as given.
    EXPECT_EQ(reg.rgba("language", 0.8), QStringLiteral("rgba(53,69,89,0.8)"));
    EXPECT_FALSE(reg.known("custom_1"));
    EXPECT_EQ(reg.label("custom_1"), QStringLiteral("custom_1"));
    EXPECT_EQ(reg.colour("custom_1"), QStringLiteral("#444444"));

    EXPECT_TRUE(reg.add("custom_1", "Custom 1", "#a1b2c3"));
    EXPECT_FALSE(reg.add("custom_1", "Other", "#000000"));  // ids are never reused while registered
    EXPECT_FALSE(reg.add("date", "Other", "#000000"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ((reg.defs().end() - 1)->first, "custom_1");  // appended after the built-ins
    EXPECT_EQ(reg.rgba("custom_1", 1), QStringLiteral("rgba(161,178,195,1)"));

    EXPECT_TRUE(reg.relabel("custom_1", "Stem"));
    // The result says whether the id is registered, not whether the label changed, so this returns
    // true while the count stays at 2.
    EXPECT_TRUE(reg.relabel("custom_1", "Stem"));  // same label: nothing to announce
    EXPECT_FALSE(reg.relabel("iter_9", "X"));
    EXPECT_EQ(reg.label("custom_1"), QStringLiteral("Stem"));
    EXPECT_EQ(changes, 2);

    EXPECT_TRUE(reg.remove("custom_1"));
    EXPECT_FALSE(reg.remove("custom_1"));
    EXPECT_FALSE(reg.known("custom_1"));
    EXPECT_EQ(changes, 3);

    // Leaves an extra element and a missing built-in behind, so reset() has to drop one and
    // restore the other in its old place, within a single announcement.
    reg.add("iter_2", "Iter 2", "#123456");
    reg.remove("fps");
    changes = 0;
    reg.reset();
    EXPECT_TRUE(reg.defs() == builtin_element_defs());
    EXPECT_EQ(changes, 1);
    reg.reset();
    EXPECT_EQ(changes, 1);
}

TEST(ElementRegistry, ABatchAnnouncesItsChangesOnceAtTheEnd)
{
    ElementRegistry reg;
    int changes = 0;
    QObject::connect(&reg, &ElementRegistry::changed, [&] { ++changes; });
    {
        // A batch lasts as long as its object: closing the inner one announces nothing, and the
        // pending changes go out when the outermost is destroyed at the end of the block.
        const ElementRegistry::Batch outer(reg);
        reg.add("custom_1", "One", "#111111");
        {
            const ElementRegistry::Batch inner(reg);
            reg.add("iter_2", "Two", "#222222");
            reg.relabel("custom_1", "Uno");
        }
        EXPECT_EQ(changes, 0);  // the outer batch is still open
        reg.remove("fps");
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(reg.ids().back(), "iter_2");
    EXPECT_EQ(reg.label("custom_1"), QStringLiteral("Uno"));
    {
        const ElementRegistry::Batch nothing(reg);
        reg.relabel("custom_1", "Uno");  // no change
    }
    EXPECT_EQ(changes, 1);
}
