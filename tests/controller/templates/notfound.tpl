<!-- test page -->
[[Page]]notfound[[/]]
[[Address]]{Address}[[/]]
