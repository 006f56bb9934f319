// Message maps chain to the base class; the first entry along the chain
// wins; commands match by identifier. Run-time class information names the
// class, its base and its creation function.

#include <gtest/gtest.h>

#include <vector>

#include "platform/Platform.h"

namespace {

std::vector<const char*> g_calls;

class CBaseTarget : public CCmdTarget {
    DECLARE_DYNCREATE(CBaseTarget)
    DECLARE_MESSAGE_MAP()
public:
    void OnFirst() { g_calls.push_back("base first"); }
    void OnSecond() { g_calls.push_back("base second"); }
};

class CDerivedTarget : public CBaseTarget {
    DECLARE_DYNCREATE(CDerivedTarget)
    DECLARE_MESSAGE_MAP()
public:
    void OnFirstOverride() { g_calls.push_back("derived first"); }
};

IMPLEMENT_DYNCREATE(CBaseTarget, CCmdTarget)
IMPLEMENT_DYNCREATE(CDerivedTarget, CBaseTarget)

BEGIN_MESSAGE_MAP(CBaseTarget, CCmdTarget)
    ON_COMMAND(100, OnFirst)
    ON_COMMAND(200, OnSecond)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDerivedTarget, CBaseTarget)
    ON_COMMAND(100, OnFirstOverride)
    ON_COMMAND(300, CBaseTarget::OnSecond)
END_MESSAGE_MAP()

TEST(MessageMap, CommandsFollowTheChainFromTheOwnClassUp) {
    struct Case {
        UINT id;
        BOOL handled;
        const char* call;
    };
    const Case cases[] = {
        {100, TRUE, "derived first"},  // the derived entry hides the base one
        {200, TRUE, "base second"},    // found in the base map
        {300, TRUE, "base second"},    // a qualified base handler in the derived map
        {400, FALSE, nullptr},
    };
    CDerivedTarget target;
    for (const Case& c : cases) {
        g_calls.clear();
        EXPECT_EQ(target.OnCmdMsg(c.id), c.handled) << "command " << c.id;
        if (c.call) {
            ASSERT_EQ(g_calls.size(), 1u) << "command " << c.id;
            EXPECT_STREQ(g_calls[0], c.call) << "command " << c.id;
        } else {
            EXPECT_TRUE(g_calls.empty()) << "command " << c.id;
        }
    }
}

TEST(MessageMap, RuntimeClassNamesBaseAndCreates) {
    const CRuntimeClass* cls = RUNTIME_CLASS(CDerivedTarget);
    EXPECT_STREQ(cls->m_lpszClassName, "CDerivedTarget");
    EXPECT_EQ(cls->m_pBaseClass, RUNTIME_CLASS(CBaseTarget));
    EXPECT_TRUE(cls->IsDerivedFrom(RUNTIME_CLASS(CCmdTarget)));
    EXPECT_FALSE(RUNTIME_CLASS(CBaseTarget)->IsDerivedFrom(cls));
    CObject* made = cls->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRuntimeClass(), cls);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CBaseTarget)));
    delete made;
    EXPECT_EQ(RUNTIME_CLASS(CWinThread)->m_pBaseClass, RUNTIME_CLASS(CCmdTarget));
}

}  // namespace
