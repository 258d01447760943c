<!-- test page -->
[[Page]]refused[[/]]
[[Title]]{Title}[[/]]
[[Message]]{Message}[[/]]
