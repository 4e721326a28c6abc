/*
 * Reads a skeleton document into bones and animations, and answers lookups by name. FromJson reads
 * the bones first, because animation keys name their bones and are stored by index. Faulty parts
 * are logged and skipped or given defaults, so one bad entry does not lose the rest. AddBone
 * guards the rules the lookups rest on: unique names without a slash, and parents placed before
 * their children.
 */
#include "engine/anim/SkeletonData.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/anim/AssetCache.h"
#include "engine/data/FieldCodec.h"
#include "engine/data/Resources.h"
#include "engine/log/Debug.h"
#include "engine/render/Sprite.h"

namespace Engine {
namespace {

// Ties a channel's name in the document to its enum value and to how many numbers a key may hold;
// a colour takes 3, or 4 with alpha.
struct ChannelInfo {
    std::string_view name;
    SkeletonAnimationData::Channel channel;
    int minValues, maxValues;
};

constexpr ChannelInfo CHANNELS[] = {
    {"rotate", SkeletonAnimationData::Channel::Rotate, 1, 1},
    {"translate", SkeletonAnimationData::Channel::Translate, 2, 2},
    {"scale", SkeletonAnimationData::Channel::Scale, 1, 2},
    {"color", SkeletonAnimationData::Channel::Color, 3, 4},
    {"alpha", SkeletonAnimationData::Channel::Alpha, 1, 1},
};

// Leaves `out` at its default when the key is absent, which is no error. A value of the wrong type
// also keeps the default, but is logged and returns false.
bool ReadNumber(const nlohmann::json& object, const char* key, float& out, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_number()) {
        Debug::LogWarning(where + "\"" + key + "\" is not a number; " + std::to_string(out) + " used");
        return false;
    }
    out = it->get<float>();
    return true;
}

void ReadBones(SkeletonData& data, const nlohmann::json& list, const std::string& source) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& b = list[i];
        const std::string where = "skeleton \"" + source + "\", bone " + std::to_string(i) + ": ";
        if (!b.is_object() || !b.contains("name") || !b["name"].is_string()) {
            Debug::LogWarning(where + "no \"name\"; skipped");
            continue;
        }
        SkeletonData::BoneData bone;
        bone.name = b["name"].get<std::string>();
        if (auto p = b.find("parent"); p != b.end() && !p->is_null()) {
            // The search sees only bones added so far, so a parent listed later, or the bone
            // itself, gives -1. A parent that is not a string ends the same way.
            bone.parent = p->is_string() ? data.FindBoneIndex(p->get<std::string>()) : -1;
            if (bone.parent < 0) {
                Debug::LogWarning(where + "parent " + p->dump() + " is not a bone listed before it; \"" + bone.name +
                                  "\" made a top bone");
            }
        }
        ReadNumber(b, "x", bone.x, where);
        ReadNumber(b, "y", bone.y, where);
        ReadNumber(b, "rotation", bone.rotation, where);
        ReadNumber(b, "scaleX", bone.scaleX, where);
        ReadNumber(b, "scaleY", bone.scaleY, where);
        // Counts the bones accepted so far, not the list position: after entries 0 to 3 with one
        // skipped, entry 4 gets order 3.
        bone.order = static_cast<int>(data.Bones().size());
        if (auto o = b.find("order"); o != b.end()) {
            if (o->is_number_integer()) bone.order = o->get<int>();
            else Debug::LogWarning(where + "\"order\" is not an integer; list order used");
        }
        if (auto a = b.find("attachment"); a != b.end() && !a->is_null()) {
            if (a->is_string()) bone.attachment = a->get<std::string>();
            else Debug::LogWarning(where + "\"attachment\" is not a sprite path; the bone draws nothing");
        }
        if (auto c = b.find("color"); c != b.end()) {
            try {
                // Throws on a bad value before the assignment happens, so the bone keeps its white
                // default.
                bone.color = detail::ReadColor(*c);
            } catch (const std::exception& e) {
                Debug::LogWarning(where + "\"color\": " + e.what() + "; white used");
            }
        }
        // AddBone can still refuse the name. Bones that name the refused one as parent then find
        // no index and become top bones.
        data.AddBone(std::move(bone));
    }
}

void ReadAnimation(SkeletonData& data, const std::string& animName, const nlohmann::json& a,
                   const std::string& source) {
    const std::string where = "skeleton \"" + source + "\", animation \"" + animName + "\": ";
    if (!a.is_object()) {
        Debug::LogWarning(where + "not an object; skipped");
        return;
    }
    // Added before its contents are checked, so an animation with no usable keys can still be
    // found by name and simply moves nothing.
    SkeletonAnimationData& anim = data.AddAnimation(animName);
    if (auto d = a.find("duration"); d != a.end()) {
        // The type is tested first because get throws on a value that is not a number. A negative
        // duration is refused, as below zero means not set.
        if (d->is_number() && d->get<float>() >= 0.0f) anim.SetDuration(d->get<float>());
        else Debug::LogWarning(where + "\"duration\" is not a number of seconds; the last key's time used");
    }
    const auto bonesIt = a.find("bones");
    if (bonesIt == a.end()) return;
    if (!bonesIt->is_object()) {
        Debug::LogWarning(where + "\"bones\" is not an object; the animation keys nothing");
        return;
    }
    for (const auto& [boneName, channels] : bonesIt->items()) {
        const int bone = data.FindBoneIndex(boneName);
        if (bone < 0 || !channels.is_object()) {
            Debug::LogWarning(
                where + (bone < 0 ? "no bone \"" + boneName + "\"" : "bone \"" + boneName + "\" is not an object") +
                "; its keys skipped");
            continue;
        }
        for (const auto& [channelName, value] : channels.items()) {
            const ChannelInfo* info = nullptr;
            for (const auto& c : CHANNELS)
                if (c.name == channelName) info = &c;
            const std::string at = where + "bone \"" + boneName + "\", \"" + channelName + "\": ";
            if (!info) {
                Debug::LogWarning(at + "unknown channel; skipped");
                continue;
            }
            SkeletonAnimationData::Timeline timeline;
            timeline.bone = bone;
            timeline.channel = info->channel;
            // Either a bare key list, or {"interp": "step", "keys": [...]}.
            const nlohmann::json* keys = &value;
            if (value.is_object()) {
                auto k = value.find("keys");
                // Null marks an object without "keys"; it is reported below together with parse
                // errors.
                keys = k == value.end() ? nullptr : &*k;
                if (auto interp = value.find("interp"); interp != value.end()) {
                    // A value that is not a string equals neither word, so it gets the warning too
                    // and stays linear.
                    if (*interp == "step") timeline.keys.interpolation = Interpolation::Step;
                    else if (*interp != "linear") Debug::LogWarning(at + "unknown \"interp\"; linear used");
                }
            }
            std::string error;
            // `keys` is tested first, so Parse is never handed a null pointer. A failed timeline
            // is dropped whole, while the bone's other channels are still read.
            if (!keys || !timeline.keys.Parse(*keys, info->minValues, info->maxValues, false, error)) {
                Debug::LogWarning(at + (keys ? error : std::string("no \"keys\"")) + "; skipped");
                continue;
            }
            anim.AddTimeline(std::move(timeline));
        }
    }
}

}  // namespace

std::shared_ptr<SkeletonData> SkeletonData::LoadAsset(const std::string& path) {
    return AssetCache<SkeletonData>::LoadJson(path, "skeleton");
}

// Reads the document directly instead of through LoadAsset, since adding bones would load their
// sprites. Paths come back in the order they are first met.
std::vector<std::string> SkeletonData::AttachmentPaths(const std::string& path) {
    std::vector<std::string> paths;
    const auto doc = Resources::LoadJson(path);
    if (!doc || !doc->is_object()) return paths;  // LoadAsset logs it when it is used
    const auto bones = doc->find("bones");
    if (bones == doc->end() || !bones->is_array()) return paths;
    for (const auto& b : *bones) {
        if (!b.is_object()) continue;
        const auto a = b.find("attachment");
        if (a == b.end() || !a->is_string()) continue;
        const std::string& text = a->get_ref<const std::string&>();
        if (!text.empty() && std::find(paths.begin(), paths.end(), text) == paths.end()) paths.push_back(text);
    }
    return paths;
}

// The result is never null: a document that is not an object gives data with a name and no bones.
std::shared_ptr<SkeletonData> SkeletonData::FromJson(const nlohmann::json& document, const std::string& source) {
    auto data = std::make_shared<SkeletonData>();
    data->name = source;
    if (!document.is_object()) {
        Debug::LogError("skeleton \"" + source + "\": not a JSON object");
        return data;
    }
    // Has to come before the animations, whose bone names are turned into indices of this list.
    if (auto b = document.find("bones"); b != document.end() && b->is_array()) ReadBones(*data, *b, source);
    else Debug::LogError("skeleton \"" + source + "\": no \"bones\" array");
    if (auto a = document.find("animations"); a != document.end()) {
        if (a->is_object()) {
            for (const auto& [animName, anim] : a->items()) ReadAnimation(*data, animName, anim, source);
        } else {
            Debug::LogWarning("skeleton \"" + source + "\": \"animations\" is not an object; none read");
        }
    }
    return data;
}

int SkeletonData::AddBone(BoneData bone) {
    // A slash would be mistaken for a separator in BonePath, and a repeated name could not be told
    // apart by FindBoneIndex.
    if (bone.name.empty() || bone.name.find('/') != std::string::npos || FindBoneIndex(bone.name) >= 0) {
        Debug::LogWarning("skeleton \"" + name + "\": bone name \"" + bone.name +
                          "\" is empty, holds a '/' or is taken; bone skipped");
        return -1;
    }
    // With 3 bones present, parents 0 to 2 are accepted and 3 or more becomes -1. Every parent
    // index is thus lower than its child's, so walks up the tree end and objects can be made in
    // list order.
    if (bone.parent >= static_cast<int>(bones.size())) bone.parent = -1;
    // A sprite already set by the caller is kept; the path is loaded only when there is none.
    if (!bone.attachment.empty() && !bone.sprite) bone.sprite = Sprite::LoadAsset(bone.attachment);
    bones.push_back(std::move(bone));
    return static_cast<int>(bones.size()) - 1;
}

// Replaces an animation of the same name in place, so pointers to it stay valid but see the new
// contents. New ones are held by unique_ptr, so their addresses survive growth of the list.
SkeletonAnimationData& SkeletonData::AddAnimation(std::string animationName) {
    for (auto& a : animations)
        if (a->name == animationName) {
            *a = SkeletonAnimationData();
            // The assignment above wiped the name along with the timelines, so it is set again.
            a->name = std::move(animationName);
            return *a;
        }
    auto& added = animations.emplace_back(std::make_unique<SkeletonAnimationData>());
    added->name = std::move(animationName);
    return *added;
}

int SkeletonData::FindBoneIndex(std::string_view boneName) const {
    for (std::size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == boneName) return static_cast<int>(i);
    return -1;
}

// Walks from the bone up to its top bone, putting each name in front: "head", then "torso/head",
// then "hip/torso/head". An index out of range gives an empty path.
std::string SkeletonData::BonePath(int index) const {
    std::string path;
    for (int i = index; i >= 0 && i < static_cast<int>(bones.size()); i = bones[static_cast<std::size_t>(i)].parent)
        path = path.empty() ? bones[static_cast<std::size_t>(i)].name
                            : bones[static_cast<std::size_t>(i)].name + "/" + path;
    return path;
}

// The data owns the result, so the pointer must not outlive it.
const SkeletonAnimationData* SkeletonData::FindAnimation(std::string_view animationName) const {
    for (const auto& a : animations)
        if (a->name == animationName) return a.get();
    return nullptr;
}

}  // namespace Engine
