// The specialties' categories of the match tree: which category a
// submitted row's name (and size) sorts into.
#include "tables/fill/MatchTree.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// A plain substring search, so a part is also found inside a longer word: 管 is found in 套管. The
// tests below therefore exclude such words by name where they must not count.
bool Holds(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

bool HoldsAny(const std::string& text, std::initializer_list<const char*> parts)
{
    return std::any_of(parts.begin(), parts.end(), [&](const char* part) { return Holds(text, part); });
}

enum class Specialty { Decoration, Electrical, Hvac, Plumbing, FireProtection };

// A decoration project ("装修") and any type this program does not know
// sort as decoration: every project's submitted rows need a place.
Specialty SpecialtyOf(const std::string& projectType)
{
    // The whole text must match; a type with anything added falls through to decoration.
    if (projectType == "通风空调工程")
        return Specialty::Hvac;
    if (projectType == "电气设备安装工程")
        return Specialty::Electrical;
    if (projectType == "给排水、采暖、燃气工程")
        return Specialty::Plumbing;
    if (projectType == "消防工程")
        return Specialty::FireProtection;
    return Specialty::Decoration;
}

int DecorationCategory(const std::string& name)
{
    // The first test that holds decides, so the order settles names with several of the words:
    // 墙面地砖 holds 地砖 and gives 0 before 墙 is looked for.
    if (HoldsAny(name, {"地面", "楼面", "地砖", "地板", "踢脚", "地坪", "找平", "楼梯"}))
        return 0;
    if (HoldsAny(name, {"墙", "柱", "隔断"}))
        return 1;
    if (HoldsAny(name, {"天棚", "吊顶", "顶棚"}))
        return 2;
    if (HoldsAny(name, {"门", "窗"}))
        return 3;
    return 4;
}

// The tests of one specialty, in display order; the last category takes
// every row no test took.
int ElectricalCategory(const std::string& name, const std::string& nameSpec)
{
    // Tested before the lights, so 灯箱 gives 0, and the lights before the switches, so 灯具开关 gives
    // 1.
    if (HoldsAny(name, {"箱", "柜"}))
        return 0;
    if (Holds(name, "灯"))
        return 1;
    if (HoldsAny(name, {"开关", "插座"}))
        return 2;
    if (HoldsAny(name, {"CT", "桥架", "线槽"}))
        return 3;
    // 管 alone is not enough, since 套管 and names with 线 or 电缆 hold it too. 电线管 fails that first
    // test because of its 线 and is let back in by the last one; a name without 管 can still count
    // through PC in its size.
    if ((Holds(name, "管") && !HoldsAny(name, {"套管", "线", "电缆"})) ||
        (Holds(nameSpec, "PC") && !Holds(nameSpec, "套管")) || (Holds(name, "PVC") && !Holds(nameSpec, "套管")) ||
        Holds(nameSpec, "电线管"))
        return 4;
    // 接线盒 holds 线 but is no wire: unless BV occurs in the name or size, it passes on and ends in
    // 7.
    if ((Holds(name, "线") && !Holds(name, "接线")) || Holds(nameSpec, "BV"))
        return 5;
    if (Holds(name, "缆"))
        return 6;
    return 7;
}

int HvacCategory(const std::string& name)
{
    // 管 comes first and wins over the later words: 风管止回阀 gives 0, not the 1 of the valves.
    if (HoldsAny(name, {"管", "风管", "钢板", "镀锌板", "玻璃", "铝板"}))
        return 0;
    if (Holds(name, "阀"))
        return 1;
    if (Holds(name, "风机"))
        return 2;
    if (Holds(name, "风口"))
        return 3;
    return 4;
}

bool IsPipe(const std::string& name)
{
    // The exclusion covers both words, so PVC套管 is no pipe either and ends in the last category
    // unless a later test takes it.
    return (Holds(name, "管") || Holds(name, "PVC")) && !Holds(name, "套管");
}

int PlumbingCategory(const std::string& name)
{
    if (IsPipe(name))
        return 0;
    if (Holds(name, "阀"))
        return 1;
    if (Holds(name, "暖气片"))
        return 2;
    return 3;
}

int FireProtectionCategory(const std::string& name)
{
    // Pipes go first, so 喷淋管 gives 0 although 喷淋 is among the words of category 3.
    if (IsPipe(name))
        return 0;
    if (Holds(name, "阀"))
        return 1;
    if (Holds(name, "消火栓"))
        return 2;
    if (HoldsAny(name, {"泵", "喷头", "喷淋"}))
        return 3;
    return 4;
}

}  // namespace

const std::vector<std::string>& MatchTreeCategories(const std::string& projectType)
{
    // The positions are the numbers the category functions return, so a list and its function must
    // change together. The lists are static because callers get a reference.
    static const std::vector<std::string> decoration{"楼地面", "墙柱面", "天棚", "门窗", "其他"};
    static const std::vector<std::string> electrical{"配电箱",   "灯具", "开关插座", "桥架线槽",
                                                     "配管",     "配线", "电缆相关", "其他"};
    static const std::vector<std::string> hvac{"通风管道", "风阀", "风机", "风口", "其他"};
    static const std::vector<std::string> plumbing{"管道", "阀类", "暖气片", "其他"};
    static const std::vector<std::string> fire{"管道", "阀类", "消火栓", "泵及喷头", "其他"};
    switch (SpecialtyOf(projectType)) {
    case Specialty::Electrical:
        return electrical;
    case Specialty::Hvac:
        return hvac;
    case Specialty::Plumbing:
        return plumbing;
    case Specialty::FireProtection:
        return fire;
    case Specialty::Decoration:
        break;
    }
    return decoration;
}

int MatchTreeCategoryOf(const std::string& projectType, const std::string& name, const std::string& size)
{
    switch (SpecialtyOf(projectType)) {
    case Specialty::Electrical:
        // Electrical rows are the ones whose size counts: name and size are joined so that PC20 or
        // BV-2.5 in the size can decide.
        return ElectricalCategory(name, name + size);
    case Specialty::Hvac:
        return HvacCategory(name);
    case Specialty::Plumbing:
        return PlumbingCategory(name);
    case Specialty::FireProtection:
        return FireProtectionCategory(name);
    case Specialty::Decoration:
        break;
    }
    return DecorationCategory(name);
}
