// Features find what others offer through the interfaces they require:
// bound once every feature has registered, whatever the order, and a start
// with a requirement nobody meets, or one interface offered twice, stops
// with a message that names the interface and the features.
#include "ui/feature_interfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qv {
namespace {

// Test interface allowing one provider; interface_name is the text that problem messages quote, as
// the expected words such as 'greeting' show.
class Greeting {
public:
    static constexpr std::string_view interface_name = "greeting";
    virtual ~Greeting() = default;
    virtual std::string greet() const = 0;
};

// Declares several_providers, so more than one feature may provide it to require_all; a plain
// require of it still fails with two providers, as the cases below show.
class Hook {
public:
    static constexpr std::string_view interface_name = "hook";
    static constexpr bool several_providers = true;
    virtual ~Hook() = default;
    virtual std::string name() const = 0;
};

class Hello final : public Greeting {
public:
    explicit Hello(std::string text) : text_(std::move(text)) {}
    std::string greet() const override { return text_; }

private:
    std::string text_;
};

class NamedHook final : public Hook {
public:
    explicit NamedHook(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }

private:
    std::string name_;
};

// True when at least one problem contains every given word as a substring, so messages are checked
// for content without fixing their wording or the order of the problems.
bool mentions(const std::vector<std::string>& problems, const std::vector<std::string>& words)
{
    return std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
        return std::all_of(words.begin(), words.end(),
                           [&](const std::string& w) { return p.find(w) != std::string::npos; });
    });
}

TEST(FeatureInterfaces, RequirementIsBoundToItsProviderInEitherOrderOfRegistration)
{
    // Runs the same steps twice to show that binding does not depend on whether provide or require
    // comes first.
    for (const bool provider_first : {true, false}) {
        SCOPED_TRACE(provider_first ? "provider registers first" : "consumer registers first");
        FeatureInterfaces f;
        Hello hello("hello");
        Required<Greeting> handle;
        if (provider_first) {
            f.provide<Greeting>("greeter", hello);
            handle = f.require<Greeting>("listener");
        } else {
            handle = f.require<Greeting>("listener");
            f.provide<Greeting>("greeter", hello);
        }
        EXPECT_FALSE(handle.bound()) << "bound only once every feature has registered";
        // resolve returns the list of problems; an empty list means every requirement was bound.
        EXPECT_TRUE(f.resolve().empty());
        ASSERT_TRUE(handle.bound());
        // Address comparison: the handle refers to the provided object itself.
        EXPECT_EQ(&*handle, &hello);
        EXPECT_EQ(handle->greet(), "hello");
    }
}

TEST(FeatureInterfaces, ProblemsNameTheInterfaceAndTheFeatures)
{
    struct Case {
        const char* what;
        std::vector<std::string> greeters;        // features providing a Greeting
        std::vector<std::string> hook_providers;  // features providing a Hook
        bool require_one_hook;
        std::vector<std::vector<std::string>> expected;  // words of each problem
    };
    // In "one hook asked of several", require_all accepts providers a and b, but the single
    // require of Hook finds two and reports both; "all well" has the same two hooks without a
    // single require, so it has no problem.
    const Case cases[] = {
        {"missing provider", {}, {}, false, {{"'listener'", "'greeting'", "no feature provides"}}},
        {"two providers of one",
         {"first", "second"},
         {},
         false,
         {{"'greeting'", "'first'", "'second'"}}},
        {"one hook asked of several",
         {"greeter"},
         {"a", "b"},
         true,
         {{"'listener'", "'hook'", "'a'", "'b'"}}},
        {"one hook asked of none",
         {"greeter"},
         {},
         true,
         {{"'listener'", "'hook'", "no feature provides"}}},
        {"all well", {"greeter"}, {"a", "b"}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FeatureInterfaces f;
        // Providers are held through unique_ptr so each object keeps its address while the vectors
        // grow, since bound handles point at the objects themselves.
        std::vector<std::unique_ptr<Hello>> greeters;
        std::vector<std::unique_ptr<NamedHook>> hooks;
        Required<Greeting> greeting = f.require<Greeting>("listener");
        RequiredAll<Hook> all_hooks = f.require_all<Hook>("listener");
        Required<Hook> one_hook;
        if (c.require_one_hook)
            one_hook = f.require<Hook>("listener");
        for (const std::string& name : c.greeters)
            f.provide<Greeting>(name, *greeters.emplace_back(std::make_unique<Hello>(name)));
        for (const std::string& name : c.hook_providers)
            f.provide<Hook>(name, *hooks.emplace_back(std::make_unique<NamedHook>(name)));
        const std::vector<std::string> problems = f.resolve();
        // Checking the count first makes an extra, unexpected problem fail the case as well as a
        // missing word.
        ASSERT_EQ(problems.size(), c.expected.size());
        for (const auto& words : c.expected)
            EXPECT_TRUE(mentions(problems, words)) << ::testing::PrintToString(problems);
        // Each interface is bound unless it has a problem of its own.
        EXPECT_EQ(greeting.bound(), c.greeters.size() == 1);
    }
}

// require_all is placed between the provides to show that its list follows registration order, not
// the moment of the requirement.
TEST(FeatureInterfaces, EveryProviderOfAHookIsBoundInOrderOfRegistration)
{
    FeatureInterfaces f;
    NamedHook a("a"), b("b"), c("c");
    f.provide<Hook>("first", a);
    RequiredAll<Hook> hooks = f.require_all<Hook>("runner");
    f.provide<Hook>("second", b);
    f.provide<Hook>("third", c);
    ASSERT_TRUE(f.resolve().empty());
    std::vector<std::string> names;
    // A RequiredAll can be iterated directly, yielding a Hook pointer per provider.
    for (Hook* h : hooks)
        names.push_back(h->name());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));

    // With no provider at all, require_all still resolves without a problem and binds to an empty
    // list.
    FeatureInterfaces empty;
    RequiredAll<Hook> no_hooks = empty.require_all<Hook>("runner");
    EXPECT_TRUE(empty.resolve().empty()) << "hooks are optional";
    EXPECT_TRUE(no_hooks.bound());
    EXPECT_TRUE(no_hooks.all().empty());
}

TEST(FeatureInterfaces, MissingProviderStopsTheStartWithItsMessage)
{
    // The threadsafe style runs the death test in a freshly started child process instead of a
    // fork of the current one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FeatureInterfaces f;
    (void)f.require<Greeting>("console");
    // The pattern is anchored at both ends, so the problem must be the whole output, on a single
    // line.
    EXPECT_EXIT(f.resolve_or_stop(), testing::ExitedWithCode(1),
                "^ERROR: The feature 'console' needs the interface 'greeting', which no feature "
                "provides.\n$");
}

TEST(FeatureInterfaces, HandleUsedBeforeTheFeaturesAreJoinedStopsWithItsMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FeatureInterfaces f;
    Hello hello("hello");
    f.provide<Greeting>("greeter", hello);
    Required<Greeting> early = f.require<Greeting>("impatient");
    // Using an unbound handle stops the process with exit code 1 instead of returning null; the
    // pattern fixes only the start of the message.
    EXPECT_EXIT((void)early->greet(), testing::ExitedWithCode(1),
                "^ERROR: The feature 'impatient' used the interface 'greeting' before");
}

// Once resolve has run, a new requirement is bound at once if a provider exists, and otherwise
// stops the program immediately instead of waiting for another resolve.
TEST(FeatureInterfaces, RequirementAfterTheStartIsBoundAtOnceOrStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FeatureInterfaces f;
    Hello hello("hello");
    f.provide<Greeting>("greeter", hello);
    ASSERT_TRUE(f.resolve().empty());
    Required<Greeting> late = f.require<Greeting>("main");
    ASSERT_TRUE(late.bound());
    EXPECT_EQ(late->greet(), "hello");
    // No feature provides Hook here, so this late requirement cannot be met.
    EXPECT_EXIT((void)f.require<Hook>("main"), testing::ExitedWithCode(1),
                "^ERROR: The feature 'main' needs the interface 'hook'");
}

}  // namespace
}  // namespace qv
