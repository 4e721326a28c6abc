/*
 * Checks that a compiled scene reports the event calls that could not run, without instantiating
 * it. Scene() puts a list of calls into a fixed three-object JSON text, Template::Compile builds a
 * template from it using the component types registered here, and UnresolvedCalls() returns a text
 * for each call it cannot match to a target, component type and method. A table drives the cases
 * with a single call, and a last test puts several calls in one field. The types have to be
 * registered before the compile, so both tests begin with that.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/data/Template.h"
#include "engine/data/TypeRegistry.h"
#include "engine/ui/ActionEvent.h"
#include "engine/ui/ValueEvent.h"

namespace Engine {
namespace {

class CallCheckDoor : public Component {
public:
    void Open() {}
};
// Declares nothing itself, so a call to Open on it can only be matched through its base class.
class CallCheckBigDoor : public CallCheckDoor {};
class CallCheckWall : public Component {};
class CallCheckPanel : public Component {
public:
    ActionEvent onClick;
    ValueEvent<float> onSlide;
};

// Runs again for each case, so registering the same type twice in one process has to be harmless.
void RegisterCallCheckTypes() {
    TypeRegistry::Register<CallCheckDoor>("CallCheckDoor").Method("Open", &CallCheckDoor::Open);
    // Open is not registered again here: the cases that expect no problem rely on the lookup
    // following this base link.
    TypeRegistry::Register<CallCheckBigDoor>("CallCheckBigDoor").Base<CallCheckDoor>();
    TypeRegistry::Register<CallCheckWall>("CallCheckWall");
    TypeRegistry::Register<CallCheckPanel>("CallCheckPanel")
        .Field("onClick", &CallCheckPanel::onClick)
        .Field("onSlide", &CallCheckPanel::onSlide);
}

// A panel whose `field` holds `calls`, beside a door (a CallCheckBigDoor) and a wall.
std::string Scene(const std::string& field, const std::string& calls) {
    // Both arguments are pasted in unescaped, so `calls` must be JSON objects separated by commas.
    // The panel stands third, which is why its problems start with /objects/2/components/0/.
    return R"({"objects":[
      {"name":"Door","id":"door","components":[{"type":"CallCheckBigDoor"}]},
      {"name":"Wall","id":"wall","components":[{"type":"CallCheckWall"}]},
      {"name":"Panel","components":[{"type":"CallCheckPanel",")" +
           field + R"(":[)" + calls + "]}]}]}";
}

struct CallCase {
    const char* name;
    const char* field;
    const char* calls;
    const char* problem;  // a fragment of the one problem reported, or "" for none
};

// A bad call is located by field and index, as in /onClick/0, but the malformed one, which lacks a
// method, is reported against the whole field, so its fragment has no index.
const CallCase CALL_CASES[] = {
    {"named type", "onClick", R"({"target":"door","component":"CallCheckDoor","method":"Open"})", ""},
    {"any component", "onClick", R"({"target":"door","method":"Open"})", ""},
    {"exact derived type", "onClick", R"({"target":"door","component":"CallCheckBigDoor","method":"Open"})", ""},
    {"value event", "onSlide", R"({"target":"door","method":"Open"})", ""},
    {"misspelt method", "onClick", R"({"target":"door","component":"CallCheckDoor","method":"Opne"})",
     R"(/objects/2/components/0/onClick/0: the call CallCheckDoor.Opne: object "door" has no component of type CallCheckDoor with a method "Opne")"},
    {"misspelt method, any component", "onSlide", R"({"target":"door","method":"open"})",
     R"(/onSlide/0: the call open: object "door" has no component with a method "open")"},
    {"misspelt type", "onClick", R"({"target":"door","component":"CallCheckDor","method":"Open"})",
     R"(names no component type "CallCheckDor")"},
    {"type not on the target", "onClick", R"({"target":"wall","component":"CallCheckDoor","method":"Open"})",
     R"(object "wall" has no component of type CallCheckDoor)"},
    {"unknown target", "onClick", R"({"target":"window","method":"Open"})",
     R"(targets "window", no object of this file)"},
    {"no target", "onClick", R"({"method":"Open"})", "the call Open names no target object"},
    {"malformed call", "onClick", R"({"target":"door"})", R"(/onClick: )"},
};

class NamedCallCheckTest : public ::testing::TestWithParam<CallCase> {
protected:
    void SetUp() override { RegisterCallCheckTypes(); }
};

TEST_P(NamedCallCheckTest, ReportsEachCallThatWouldNotRun) {
    const CallCase& c = GetParam();
    std::string error;
    auto scene = Template::Compile("panel.json", nlohmann::json::parse(Scene(c.field, c.calls)), true, error);
    // Bad calls must not fail the compile; they show up only in UnresolvedCalls().
    ASSERT_TRUE(scene) << error;
    const std::vector<std::string> problems = scene->UnresolvedCalls();
    if (std::string(c.problem).empty()) {
        // The streamed text is evaluated only on failure, so front() is not reached on an empty
        // list.
        EXPECT_TRUE(problems.empty()) << problems.front();
        return;
    }
    ASSERT_EQ(problems.size(), 1u);
    // rfind from position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(problems[0].rfind("panel.json: /objects/2/components/0/", 0), 0u) << problems[0];
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
}

INSTANTIATE_TEST_SUITE_P(Calls, NamedCallCheckTest, ::testing::ValuesIn(CALL_CASES),
                         [](const ::testing::TestParamInfo<CallCase>& test) {
                             // GoogleTest allows only letters, digits and underscores here, so
                             // "any component" becomes "any_component". Case names must still
                             // differ after this.
                             std::string name = test.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The first call is good and gives no problem, so the reported indexes 1 and 2 prove that
// positions in the field are counted, not problems.
TEST(NamedCallCheck, EveryCallOfAFieldIsCheckedAndNamedByItsIndex) {
    RegisterCallCheckTypes();
    std::string error;
    auto scene =
        Template::Compile("panel.json", nlohmann::json::parse(Scene("onClick", R"({"target":"door","method":"Open"},
                                       {"target":"door","method":"Shut"},{"target":"wall","method":"Open"})")),
                          true, error);
    ASSERT_TRUE(scene) << error;
    const std::vector<std::string> problems = scene->UnresolvedCalls();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("/onClick/1: the call Shut"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("/onClick/2: the call Open: object \"wall\""), std::string::npos) << problems[1];
}

}  // namespace
}  // namespace Engine
