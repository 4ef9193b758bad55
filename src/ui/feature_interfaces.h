// What one feature offers another. A feature that offers something
// publishes a small interface in a header of its own (a class of pure
// virtual functions) and provides an implementation of it when it
// registers; a feature that needs it requires it, once, when it registers,
// and keeps the handle it gets. Once every feature has registered,
// resolve() binds every handle, so the order in which the features register
// does not matter. A requirement that no feature provides, or an interface
// with one provider that two features provide, stops the start with a
// message naming the interface and the features.
//
// An interface names itself for those messages and says whether several
// features may each provide one (hooks that all run):
//
//   class RadioRequests {
//   public:
//       static constexpr std::string_view interface_name = "radio requests";
//       ...
//   };
//   class ConfigSaveHook {
//   public:
//       static constexpr std::string_view interface_name = "configuration save hook";
//       static constexpr bool several_providers = true;
//       ...
//   };
#pragma once
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace qv {

template <class I>
concept FeatureInterface = requires
{
    {
        I::interface_name
        } -> std::convertible_to<std::string_view>;
};

namespace detail {

template <class I>
constexpr bool several_providers()
{
    if constexpr (requires { I::several_providers; })
        return I::several_providers;
    else
        return false;
}

// What a handle points to; filled in when the requirements are resolved.
template <class I>
struct Binding {
    std::string consumer;
    bool bound = false;
    std::vector<I*> providers;
};

// Ends the start: a handle used before resolve() bound it.
[[noreturn]] void unbound_use(std::string_view interface_name, const std::string& consumer);

}  // namespace detail

// The handle of a requirement of one provider.
template <FeatureInterface I>
class Required {
public:
    Required() = default;
    // Whether resolve() has bound it (it then has its provider).
    bool bound() const { return b_ && b_->bound; }
    I& operator*() const { return *get(); }
    I* operator->() const { return get(); }

private:
    friend class FeatureInterfaces;
    explicit Required(std::shared_ptr<detail::Binding<I>> b) : b_(std::move(b)) {}
    I* get() const
    {
        if (!bound())
            detail::unbound_use(I::interface_name, b_ ? b_->consumer : std::string());
        return b_->providers.front();
    }
    std::shared_ptr<detail::Binding<I>> b_;
};

// The handle of a requirement of every provider (none is fine): hooks.
template <FeatureInterface I>
class RequiredAll {
public:
    RequiredAll() = default;
    bool bound() const { return b_ && b_->bound; }
    // The providers, in the order they registered.
    const std::vector<I*>& all() const
    {
        if (!bound())
            detail::unbound_use(I::interface_name, b_ ? b_->consumer : std::string());
        return b_->providers;
    }
    auto begin() const { return all().begin(); }
    auto end() const { return all().end(); }

private:
    friend class FeatureInterfaces;
    explicit RequiredAll(std::shared_ptr<detail::Binding<I>> b) : b_(std::move(b)) {}
    std::shared_ptr<detail::Binding<I>> b_;
};

class FeatureInterfaces {
public:
    FeatureInterfaces() = default;
    FeatureInterfaces(const FeatureInterfaces&) = delete;
    FeatureInterfaces& operator=(const FeatureInterfaces&) = delete;

    // `provider` offers `implementation`, which must live as long as the
    // features do (the registry keeps it). The interface is named, never
    // deduced: provide<RadioRequests>("radio", tunnel).
    template <FeatureInterface I>
    void provide(std::string_view provider, std::type_identity_t<I>& implementation)
    {
        Entry& e = entry<I>();
        e.providers.push_back({std::string(provider), static_cast<void*>(&implementation)});
        after_start_change(e);
    }

    // `consumer` needs the one provider of I.
    template <FeatureInterface I>
    Required<I> require(std::string_view consumer)
    {
        return Required<I>(add_requirement<I>(consumer, false));
    }

    // `consumer` runs every provider of I (hooks); none is fine.
    template <FeatureInterface I>
    RequiredAll<I> require_all(std::string_view consumer)
    {
        return RequiredAll<I>(add_requirement<I>(consumer, true));
    }

    // Binds every handle. Returns the problems, one text each (empty when
    // every requirement has its provider): an interface that a feature
    // requires and none provides; an interface of one provider that
    // several provide.
    std::vector<std::string> resolve();
    // resolve(); a problem ends the start with its text (fatal_error).
    void resolve_or_stop();
    bool resolved() const { return resolved_; }

private:
    struct Provision {
        std::string provider;
        void* implementation;
    };
    struct Requirement {
        std::string consumer;
        bool all;
        // Hands the providers to the handle.
        std::function<void(const std::vector<Provision>&)> bind;
    };
    struct Entry {
        std::string name;
        bool several = false;
        std::vector<Provision> providers;
        std::vector<Requirement> requirements;
    };

    template <class I>
    Entry& entry()
    {
        auto [it, added] = entries_.try_emplace(std::type_index(typeid(I)));
        if (added) {
            it->second.name = std::string(I::interface_name);
            it->second.several = detail::several_providers<I>();
        }
        return it->second;
    }

    template <class I>
    std::shared_ptr<detail::Binding<I>> add_requirement(std::string_view consumer, bool all)
    {
        auto b = std::make_shared<detail::Binding<I>>();
        b->consumer = std::string(consumer);
        Entry& e = entry<I>();
        e.requirements.push_back(
            {std::string(consumer), all, [b](const std::vector<Provision>& providers) {
                 b->providers.clear();
                 for (const Provision& p : providers)
                     b->providers.push_back(static_cast<I*>(p.implementation));
                 b->bound = true;
             }});
        after_start_change(e);
        return b;
    }

    // A provision or requirement made after resolve(): bound at once, and
    // a problem ends the program as at the start.
    void after_start_change(Entry& e);
    // The problems of one interface; binds its handles when there are none.
    std::vector<std::string> resolve_entry(Entry& e);

    std::map<std::type_index, Entry> entries_;
    bool resolved_ = false;
};

}  // namespace qv
