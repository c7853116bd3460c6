package widget

func New() int { return 1 }
