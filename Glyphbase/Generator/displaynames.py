"""The display-name message identifiers of the code pages, languages and
scripts: one fragment of initializers per group, which the library's
static-construction source includes where each group is built."""

import datafile
import emit

GROUPS = {"CodePages": 53, "Languages": 293, "Scripts": 83}
INPUTS = ["DisplayNames.txt"]
OUTPUTS = ["%sDisplayNames.inc" % group for group in GROUPS]


def read(data):
    groups = datafile.sections(datafile.path(data, "DisplayNames.txt"))
    for group, count in GROUPS.items():
        if len(groups.get(group, [])) != count:
            raise ValueError("%s: %d identifiers, not %d" % (group, len(groups.get(group, [])), count))
    return {group: groups[group] for group in GROUPS}


def generate(context):
    out = {}
    for group, identifiers in context.display_names().items():
        out["%sDisplayNames.inc" % group] = emit.HEADER + "".join(
            '{u"%s", 0},\n' % identifier for identifier in identifiers)
    return out
