def abuse(run): raise NotImplementedError
