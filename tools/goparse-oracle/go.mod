module twinforge/tools/goparse-oracle

go 1.19
