# Where users report states that should not occur; messages about them end with
# ", please report a bug to " and this text.
cdef inline str bug_report_contact():
    return "the brindle issue tracker"
