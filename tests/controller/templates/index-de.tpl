<!-- German variant -->
[[Page]]index-de[[/]]
